#pragma once
// The file tray: the island window's drop target, the drag of a tray file out of the island,
// and the operations that add, paste and save items. Runs on the island's UI thread.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "state/live_state.h"

// A drag-out runs; the drop target refuses everything meanwhile.
extern std::atomic<bool> TrayDragOutActive;

void AddFilesToTray(const std::vector<std::wstring>& paths);
void AddTextToTray(const std::wstring& text);
// The tray page's index in the page list, -1 while the tray is off.
int CurrentTrayPageIndex();
// The items file's folder and path for a data folder and user folder name (pure rule).
bool TrayPathsFor(const std::wstring& appData, const std::wstring& user, std::wstring& folder, std::wstring& file);
// Where virtual files are saved: "<data folder>\filetray\dropped"; empty when unusable.
std::wstring TrayDroppedFolder();

// The modal drag: the shell's or OLE's. Tests put their own in its place.
using TrayDragRunner = std::function<HRESULT(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect)>;
void SetTrayDragRunner(TrayDragRunner runner);  // empty: the system's again

// The drop source and target objects (one reference each).
IDropSource* CreateTrayDropSource();
IDropTarget* NewTrayDropTarget();

// The virtual files of a data object saved into `folder`; the paths of those saved.
std::vector<std::wstring> SaveVirtualFiles(IDataObject* data, const std::wstring& folder);
// The paths of a CF_HDROP handle.
std::vector<std::wstring> PathsOfDrop(HDROP drop);
