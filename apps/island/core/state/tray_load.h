#pragma once
// The file tray's items file read back at start: the parse (pure) and the load the UI thread
// runs once before its first frame.
#include <string>
#include <vector>

#include "state/live_state.h"

// The items of an items file, in file order; none for a foreign or empty file. File items
// carry only their path and label.
std::vector<TrayItem> ParseTrayItemsFile(const std::string& bytes);
// A path on another machine (\\server\share\..., not \\?\ or \\.\): its attributes are not asked
// for before the first frame.
bool IsRemoteTrayPath(const std::wstring& path);

// Reads the items file into the tray (or deletes it when persistence is off).
void LoadFileTray();
