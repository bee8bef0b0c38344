// A program that only carries a version resource for the display-name tests.
int main() { return 0; }
