// Host-side oracle for the brotli round trip, built with Debian's libbrotli:
//   brotli_oracle encode DIR          writes case-N.raw and case-N.br (libbrotli's encoder)
//   brotli_oracle decode DIR PAGEDIR  decodes the program's asset-K.br and compares each with
//                                     the page build's file of the name in asset-K.name
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Produces brotli test cases with libbrotli and later checks the program's own streams with it.
// Encoding writes each input's raw and packed bytes under consecutive numbers from 0, because
// readers stop at the first missing number. Decoding walks asset-0, asset-1 and so on, takes the
// file name from the .name file beside each, and compares the result with that file in the page
// folder. Exit code 2 means the arguments fit neither mode.
static std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

static void spit(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), std::streamsize(data.size()));
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "encode") {
        const std::string dir = argv[2];
        std::vector<std::string> inputs = {"", "a", std::string(1 << 20, '\0')};
        std::string text;
        // Numbers repeat every 37 lines, which is 1063 bytes: just beyond the 1008 bytes the
        // smallest window (10) reaches back, but within the other two.
        for (int i = 0; i < 4000; ++i) text += "Velmoran settings line " + std::to_string(i % 37) + " \xc3\xa9\n";
        inputs.push_back(text);
        std::string noise(300000, '\0');
        // A fixed seed for a xorshift generator gives the same noise in every run, so a failing
        // case can be repeated. Such bytes hardly compress.
        uint32_t x = 2463534242u;
        for (auto& c : noise) {
            x ^= x << 13; x ^= x >> 17; x ^= x << 5;
            c = char(x & 0xff);
        }
        inputs.push_back(noise);
        int n = 0;
        for (const std::string& in : inputs) {
            for (int quality : {0, 5, 11}) {
                // Five inputs, three qualities and three windows make 45 cases. The text input
                // (index 3) at quality 5 and window 24 is case 3*9 + 1*3 + 2 = 32.
                for (int window : {10, 16, 24}) {
                    std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(in.size()) + 1024);
                    // Holds the buffer's capacity on the way in and the packed length on the way
                    // out.
                    size_t size = out.size();
                    if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, in.size(),
                                               reinterpret_cast<const uint8_t*>(in.data()), &size, out.data())) {
                        std::fprintf(stderr, "encode failed\n");
                        return 1;
                    }
                    spit(dir + "/case-" + std::to_string(n) + ".raw", in);
                    spit(dir + "/case-" + std::to_string(n) + ".br", std::string(reinterpret_cast<char*>(out.data()), size));
                    ++n;
                }
            }
        }
        std::printf("%d cases\n", n);
        return 0;
    }
    if (argc >= 4 && std::string(argv[1]) == "decode") {
        const std::string dir = argv[2], page = argv[3];
        int checked = 0;
        for (int k = 0;; ++k) {
            std::ifstream probe(dir + "/asset-" + std::to_string(k) + ".br");
            if (!probe) break;
            const std::string packed = slurp(dir + "/asset-" + std::to_string(k) + ".br");
            std::string name = slurp(dir + "/asset-" + std::to_string(k) + ".name");
            const std::string want = slurp(page + "/" + name);
            // The spare byte lets a stream one byte too long decode and then fail the comparison;
            // a longer one runs out of room and is no success.
            std::vector<uint8_t> out(want.size() + 1);
            size_t size = out.size();
            if (BrotliDecoderDecompress(packed.size(), reinterpret_cast<const uint8_t*>(packed.data()), &size, out.data()) !=
                    BROTLI_DECODER_RESULT_SUCCESS ||
                std::string(reinterpret_cast<char*>(out.data()), size) != want) {
                std::fprintf(stderr, "asset %s does not decode to the built file\n", name.c_str());
                return 1;
            }
            ++checked;
        }
        std::printf("%d assets checked\n", checked);
        return checked == 4 ? 0 : 1;
    }
    return 2;
}
