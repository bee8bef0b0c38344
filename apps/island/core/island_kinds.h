#pragma once
// The kinds of activity and of expanded page (pure).

// What the pill shows; 13 has no producer.
enum class ActivityKind : int {
    Idle = 0, Media = 1, Progress = 2, Clipboard = 3, Notification = 4, Volume = 5, Brightness = 6,
    Battery = 7, LockKeys = 8, Device = 9, Bluetooth = 10, Timer = 11, DoNotDisturb = 12,
    Lookup = 14, SongRecognition = 15,
};

enum class IslandPage : int { Media = 0, Calendar = 1, Weather = 2, HardwareMonitor = 3, FileTray = 4, Lyrics = 5 };

