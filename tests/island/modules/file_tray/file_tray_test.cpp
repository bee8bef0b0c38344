// The file tray in process: the items file written after each change and read back at start,
// the drop target fed by fake data objects, and the drag-out over a fake modal drag.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "file_tray/file_tray.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "state/tray_load.h"

namespace {

// A stream over bytes that hands out at most `chunk` bytes per read and answers the read that
// reaches the end with S_FALSE and those last bytes, as shell streams do; `failAfter` makes
// reads past that many bytes fail.
class ByteStream final : public IStream {
public:
    // `failAfter` defaults to SIZE_MAX, a position no test content reaches, so such a stream does
    // not fail.
    ByteStream(std::string bytes, ULONG chunk, size_t failAfter = SIZE_MAX)
        : bytes_(std::move(bytes)), chunk_(chunk), failAfter_(failAfter) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Read(void* out, ULONG want, ULONG* got) override {
        // Checked at the start of a read, so a read that begins below the limit succeeds even if
        // it crosses it. With blocks of 1000 and a limit of 2000, the reads at 0 and 1000 succeed
        // and the one at 2000 fails.
        if (at_ >= failAfter_) return E_FAIL;
        // The smallest of the request, the chunk and the rest. 2500 bytes asked for in large reads
        // come as 1000, 1000 and 500, the last with S_FALSE; an empty stream answers its first
        // read with S_FALSE and no bytes.
        const ULONG n = ULONG(std::min<size_t>({size_t(want), size_t(chunk_), bytes_.size() - at_}));
        memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        if (got) *got = n;
        return at_ >= bytes_.size() ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER to, DWORD origin, ULARGE_INTEGER* now) override {
        // Other origins leave the position as it is and just report it.
        if (origin == STREAM_SEEK_SET) at_ = size_t(to.QuadPart);
        if (now) now->QuadPart = at_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    size_t at_ = 0;

private:
    // Starts at 1 for the creator. GetData passes that reference on in the medium, so the
    // receiver's release deletes the stream.
    std::atomic<ULONG> refs_{1};
    std::string bytes_;
    ULONG chunk_;
    size_t failAfter_;
};

// One content of a fake data object: bytes in global memory (of `globalSize` when larger),
// or a stream.
struct Content {
    // The field order matters: tests fill this by position, as in {"0123456789", false, 4096}.
    std::string bytes;
    bool stream = false;
    size_t globalSize = 0;
    size_t failAfter = SIZE_MAX;
};

// A data object offering a chosen set of formats; a format's contents by index.
class FakeData final : public IDataObject {
public:
    // Index -1 serves as the answer for an index that has no entry of its own.
    void Offer(CLIPFORMAT format, Content content, LONG index = -1) { offered_[{format, index}] = std::move(content); }
    std::vector<CLIPFORMAT> asked;  // QueryGetData's formats in order

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
        // An exact index wins over the -1 entry. A format offered just by number, such as the file
        // contents, fails for a number left out, which is how a test withholds one file.
        auto it = offered_.find({f->cfFormat, f->lindex});
        if (it == offered_.end()) it = offered_.find({f->cfFormat, -1});
        if (it == offered_.end()) return DV_E_FORMATETC;
        const Content& c = it->second;
        *m = STGMEDIUM{};
        if (c.stream) {
            if (!(f->tymed & TYMED_ISTREAM)) return DV_E_TYMED;
            m->tymed = TYMED_ISTREAM;
            // The medium takes over the stream's first reference, so there is no AddRef here.
            // pUnkForRelease stays null from the reset above, which leaves the release to whoever
            // receives the medium.
            m->pstm = new ByteStream(c.bytes, 1000, c.failAfter);
            return S_OK;
        }
        if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        const size_t size = std::max(c.bytes.size(), c.globalSize);
        // Zero-filled, so the surplus of a larger `globalSize` reads as zeros. At least one byte
        // is asked for, because a moveable block of size 0 has no memory behind it.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(size, 1));
        if (size) memcpy(GlobalLock(g), c.bytes.data(), c.bytes.size()), GlobalUnlock(g);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = g;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
        asked.push_back(f->cfFormat);
        // A probe names no file number, so contents offered from index 0 on count as present too.
        return offered_.count({f->cfFormat, -1}) || offered_.count({f->cfFormat, 0}) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> refs_{1};
    std::map<std::pair<CLIPFORMAT, LONG>, Content> offered_;
};

// The system returns the same number for the same name, so this matches what the code under test
// registers by itself.
CLIPFORMAT Registered(const wchar_t* name) { return CLIPFORMAT(RegisterClipboardFormatW(name)); }

// The text's bytes with its closing NUL, two per unit: "hi" gives 6 bytes. Joining two results
// therefore leaves a NUL in the middle.
std::string Wide(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// A DROPFILES block with these paths.
std::string DropFiles(const std::vector<std::wstring>& paths) {
    DROPFILES header{};
    // The offset of the path list from the start of the block; the paths follow the header
    // directly.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    for (const auto& p : paths) out += Wide(p);
    // One more wide NUL, as an empty path, ends the list.
    out += std::string(2, '\0');
    return out;
}

struct Descriptor {
    std::wstring name;
    bool folder = false;
    std::int64_t size = -1;  // -1: no size given
};
// Builds a file group block: a 4-byte count, then the descriptors. `count` replaces the true
// number, so that a test can announce more descriptors than the block holds.
std::string Descriptors(const std::vector<Descriptor>& list, UINT count = UINT(-1)) {
    const UINT n = count == UINT(-1) ? UINT(list.size()) : count;
    std::string out(reinterpret_cast<const char*>(&n), 4);
    for (const Descriptor& d : list) {
        FILEDESCRIPTORW f{};
        // Copies at most 259 units into a zeroed field, so a long name still ends with a NUL.
        wcsncpy(f.cFileName, d.name.c_str(), MAX_PATH - 1);
        if (d.folder) {
            f.dwFlags |= FD_ATTRIBUTES;
            f.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        }
        if (d.size >= 0) {
            // The size counts for a reader only when this flag is set. The high half stays 0, so
            // sizes here must fit in 32 bits.
            f.dwFlags |= FD_FILESIZE;
            f.nFileSizeLow = DWORD(d.size);
        }
        out.append(reinterpret_cast<const char*>(&f), sizeof f);
    }
    return out;
}

class FileTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Needed on this thread for OLE data objects and the clipboard; paired with
        // OleUninitialize in TearDown.
        OleInitialize(nullptr);
        {
            std::lock_guard guard(SettingsMutex);
            // The settings are shared by the whole process, so a copy is kept for TearDown to put
            // back. The capacity of 10 set below is the number later tests count on.
            saved_ = PublishedSettings();
            PublishedSettings().fileTray = true;
            PublishedSettings().fileTrayMaxItems = 10;
            PublishedSettings().fileTrayPersist = true;
        }
        ClearTray();
        ASSERT_TRUE(GetFileTrayPaths(folder_, items_));
        // These flags are global and keep their values from one test to the next.
        TrayDragOutActive = false;
        DragHoverFlag = false;
        ClickExpandedFlag = false;
    }
    void TearDown() override {
        // Drops the test's runner, whose lambda refers to locals that no longer exist by now.
        SetTrayDragRunner({});
        ClearTray();
        {
            std::lock_guard guard(SettingsMutex);
            PublishedSettings() = saved_;
        }
        OleUninitialize();
    }
    static void ClearTray() {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().fileTray.clear();
    }
    static void Set(const std::function<void(IslandSettings&)>& change) {
        std::lock_guard guard(SettingsMutex);
        change(PublishedSettings());
    }
    // Returns a copy made under the lock, so the checks can read it without holding the mutex.
    static std::vector<TrayItem> Tray() {
        std::lock_guard guard(LiveStateMutex);
        return SharedLiveState().fileTray;
    }
    // The marker tells an absent file from an empty one.
    std::string ItemsFile() const { return vm::test::read_file(items_).value_or("<missing>"); }
    // This folder is shared under filetray; it does not lie in the per-user folder that holds
    // items.dat.
    std::wstring Dropped(const std::wstring& name) const { return folders_.appdata() + L"\\Velmoran\\filetray\\dropped\\" + name; }
    // DragEnter then Drop with these allowed effects; the effects both gave.
    std::pair<DWORD, DWORD> DragAndDrop(IDataObject* data, DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
        IDropTarget* target = NewTrayDropTarget();
        // Each call overwrites its effect, so both start from the allowed set rather than Drop
        // starting from DragEnter's answer.
        DWORD enter = allowed, drop = allowed;
        target->DragEnter(data, MK_LBUTTON, POINTL{}, &enter);
        target->Drop(data, 0, POINTL{}, &drop);
        target->Release();
        return {enter, drop};
    }

    vm::test::UserFolders folders_;
    vm::test::TempDir files_{L"vm-tray"};
    IslandSettings saved_;
    std::wstring folder_, items_;
};

TEST_F(FileTrayTest, PathsLieInThePerUserFolder) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(folder_.rfind(folders_.appdata() + L"\\Velmoran\\filetray\\", 0), 0u);
    EXPECT_EQ(items_, folder_ + L"\\items.dat");
    std::wstring f, i;
    // An empty root and one of 260 characters, with no room left in MAX_PATH, are refused.
    EXPECT_FALSE(TrayPathsFor(L"", L"u", f, i));
    EXPECT_FALSE(TrayPathsFor(std::wstring(260, L'a'), L"u", f, i));
    ASSERT_TRUE(TrayPathsFor(L"C:\\d", L"S-1-5-21-1", f, i));
    EXPECT_EQ(i, L"C:\\d\\filetray\\S-1-5-21-1\\items.dat");
}

TEST_F(FileTrayTest, ItemsFileFollowsEveryChange) {
    const std::wstring a = files_ / L"a.txt";
    ASSERT_TRUE(vm::test::write_file(a, "12345"));
    // Adding files writes the items file by itself. The text cases below call SaveFileTray before
    // they read it.
    AddFilesToTray({a});
    std::string escaped;
    // Narrows each unit to one byte, so the comparison holds for ASCII paths.
    for (wchar_t c : a) escaped += c == L'\\' ? std::string("\\\\") : std::string(1, char(c));
    EXPECT_EQ(ItemsFile(), "VTLFT 1\nF\t" + escaped + "\n");
    const auto tray = Tray();
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].size, 5u);
    EXPECT_EQ(tray[0].label, L"a.txt");

    AddTextToTray(L"one\ttwo\r\nthree\\  \n");
    SaveFileTray();
    // The label turns the tab and the CRLF into single spaces. The text keeps them as escapes and
    // loses just its trailing spaces and line feed. The backslash is doubled in both columns.
    EXPECT_EQ(ItemsFile(), "VTLFT 1\nF\t" + escaped + "\nT\tone two three\\\\\tone\\ttwo\\r\\nthree\\\\\n");

    // With room for one item, the new text pushes out both the file and the earlier text.
    Set([](IslandSettings& s) { s.fileTrayMaxItems = 1; });
    AddTextToTray(L"last");
    SaveFileTray();
    EXPECT_EQ(ItemsFile(), "VTLFT 1\nT\tlast\tlast\n");

    Set([](IslandSettings& s) { s.fileTrayPersist = false; });
    // Saving with persistence off removes the file already there, though the tray still holds an
    // item.
    SaveFileTray();
    EXPECT_FALSE(vm::test::file_exists(items_));

    Set([](IslandSettings& s) { s.fileTrayPersist = true; });
    SaveFileTray();
    ASSERT_TRUE(vm::test::file_exists(items_));
    ClearTray();
    SaveFileTray();  // an empty tray keeps no file
    EXPECT_FALSE(vm::test::file_exists(items_));
}

TEST_F(FileTrayTest, LoadKeepsTheNewestAndMissingFiles) {
    const std::wstring present = files_ / L"here.bin";
    ASSERT_TRUE(vm::test::write_file(present, std::string(2048, 'x')));
    std::string bytes = "VTLFT 1\n";
    // 30 texts and the three valid lines below make 33 items, and the newest 10 stay: texts 23 to
    // 29, both files and the unlabelled text. The line without a second tab takes no place.
    for (int i = 0; i < 30; ++i) bytes += "T\tl" + std::to_string(i) + "\ttext " + std::to_string(i) + "\n";
    std::string escaped;
    for (wchar_t c : present) escaped += c == L'\\' ? std::string("\\\\") : std::string(1, char(c));
    bytes += "F\t" + escaped + "\nF\tC:\\\\gone\\\\missing.txt\nT\t\tunlabelled\nT\tno second tab\n";
    // SetUp only works out the paths. ERROR_SUCCESS means the folder was newly made; an existing
    // one would give another code and fail here.
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(vm::test::write_file(items_, bytes));
    LoadFileTray();
    const auto tray = Tray();
    ASSERT_EQ(tray.size(), 10u);
    EXPECT_EQ(tray[0].text, L"text 23");
    EXPECT_EQ(tray[6].text, L"text 29");
    EXPECT_EQ(tray[7].path, present);
    EXPECT_EQ(tray[7].size, 2048u);
    EXPECT_EQ(tray[8].path, L"C:\\gone\\missing.txt");
    EXPECT_EQ(tray[8].label, L"missing.txt");
    // The size is looked up at load, so a file that is gone has 0, yet its item stays.
    EXPECT_EQ(tray[8].size, 0u);
    EXPECT_TRUE(tray[8].icon) << "a missing file keeps the icon of its type";
    // An empty label column is replaced by "Text" on loading.
    EXPECT_EQ(tray[9].label, L"Text");
    EXPECT_EQ(tray[9].text, L"unlabelled");
    EXPECT_EQ(ItemsFile(), bytes) << "the load leaves the file as it is";
}

TEST_F(FileTrayTest, LoadIgnoresForeignFilesAndDeletesWhenNotKept) {
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr) == ERROR_SUCCESS);
    // No header, another version number and another letter case: the first line must match
    // exactly, or nothing is loaded.
    for (const char* bytes : {"", "VTLFT 2\nT\ta\tb\n", "vtlft 1\nT\ta\tb\n"}) {
        ASSERT_TRUE(vm::test::write_file(items_, bytes));
        LoadFileTray();
        EXPECT_TRUE(Tray().empty()) << bytes;
    }
    ASSERT_TRUE(vm::test::write_file(items_, "VTLFT 1\nT\ta\tb\n"));
    // The file is valid this time, so the empty tray comes from the setting alone.
    Set([](IslandSettings& s) { s.fileTrayPersist = false; });
    LoadFileTray();
    EXPECT_TRUE(Tray().empty());
    EXPECT_FALSE(vm::test::file_exists(items_));
}

TEST_F(FileTrayTest, DropTargetProbesInOrderAndPicksEffects) {
    FakeData text;
    text.Offer(CF_UNICODETEXT, {Wide(L"hi")});
    IDropTarget* target = NewTrayDropTarget();
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(&text, MK_LBUTTON, POINTL{}, &effect);
    // Text is the last format probed, so an object offering just text shows the whole order. The
    // list is checked before later calls add to it.
    EXPECT_EQ(text.asked, (std::vector<CLIPFORMAT>{CLIPFORMAT(CF_HDROP), Registered(L"FileGroupDescriptorW"),
                                                   Registered(L"UniformResourceLocatorW"), CLIPFORMAT(CF_UNICODETEXT)}));
    EXPECT_TRUE(DragHoverFlag.load());
    // Entering opens the island on the tray page. Leaving clears the hover flag but does not close
    // it again.
    EXPECT_TRUE(ClickExpandedFlag.load());
    EXPECT_EQ(ExpandedPageIndex.load(), CurrentTrayPageIndex());
    target->DragLeave();
    EXPECT_FALSE(DragHoverFlag.load());
    EXPECT_TRUE(ClickExpandedFlag.load());

    FakeData files;
    // The path need not exist, because this object is hovered here and not dropped.
    files.Offer(CF_HDROP, {DropFiles({L"C:\\x"})});
    struct Case {
        IDataObject* data;
        DWORD allowed, want;
    };
    const DWORD C = DROPEFFECT_COPY, M = DROPEFFECT_MOVE, K = DROPEFFECT_LINK;
    // Copy wins when allowed, then link. Move is the last choice and is taken for text but refused
    // for files: M alone gives M for text and 0 for files.
    const Case cases[] = {{&files, C | M | K, C}, {&files, M | K, K}, {&files, M, 0},   {&text, C | M, C},
                          {&text, M | K, K},      {&text, M, M},      {&text, 0, 0},     {&files, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.data == &files ? "files " : "text ") << c.allowed);
        DWORD e = c.allowed;
        target->DragEnter(c.data, MK_LBUTTON, POINTL{}, &e);
        EXPECT_EQ(e, c.want);
        // DragEnter has overwritten the value, so the allowed set is restored. DragOver receives
        // no data object, so the target must remember what it learned on entering.
        e = c.allowed;
        target->DragOver(MK_LBUTTON, POINTL{}, &e);
        EXPECT_EQ(e, c.want);
        target->DragLeave();
    }

    FakeData nothing;
    // A format the target does not probe for, so nothing matches even though copy is allowed.
    nothing.Offer(CF_BITMAP, {"x"});
    effect = C;
    target->DragEnter(&nothing, MK_LBUTTON, POINTL{}, &effect);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    target->DragLeave();

    // Refused while the tray is off or one of its files is dragged out.
    for (int refusal = 0; refusal < 2; ++refusal) {
        // The second round turns the tray on again, so each refusal is tested by itself.
        if (refusal == 0) Set([](IslandSettings& s) { s.fileTray = false; });
        else {
            Set([](IslandSettings& s) { s.fileTray = true; });
            TrayDragOutActive = true;
        }
        effect = C;
        target->DragEnter(&text, MK_LBUTTON, POINTL{}, &effect);
        EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
        effect = C;
        // Drop has to refuse too, and must not add the text.
        target->Drop(&text, 0, POINTL{}, &effect);
        EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
        EXPECT_TRUE(Tray().empty());
    }
    TrayDragOutActive = false;

    void* out = nullptr;
    EXPECT_EQ(target->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    // A successful query adds a reference, which makes two. The two releases therefore count down
    // to 1 and 0, and the target must not be used afterwards.
    ASSERT_EQ(target->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(target));
    EXPECT_EQ(target->Release(), 1u);
    EXPECT_EQ(target->Release(), 0u);
}

TEST_F(FileTrayTest, DroppedFilesLinksAndTexts) {
    const std::wstring a = files_ / L"a.txt";
    ASSERT_TRUE(vm::test::write_file(a, "abc"));
    std::wstring upper = a;
    for (auto& c : upper) c = wchar_t(towupper(c));
    FakeData files;
    files.Offer(CF_HDROP, {DropFiles({a, upper})});
    EXPECT_EQ(DragAndDrop(&files).second, DWORD(DROPEFFECT_COPY));
    auto tray = Tray();
    ASSERT_EQ(tray.size(), 1u) << "the same file in other case is one item";
    // The later spelling replaces the earlier one, so the item carries the upper-case path.
    EXPECT_EQ(tray[0].path, upper);
    EXPECT_FALSE(DragHoverFlag.load());

    FakeData link;
    // The object offers a link and a text. The link format is probed first, so the address is
    // stored, as a text item of kind 1, and "other" is not.
    link.Offer(Registered(L"UniformResourceLocatorW"), {Wide(L"https://example.org/page")});
    link.Offer(CF_UNICODETEXT, {Wide(L"other")});
    DragAndDrop(&link);
    FakeData text;
    // The first Wide ends in a NUL, where reading stops. The trailing line breaks go; the leading
    // spaces stay in the text but not in the label.
    text.Offer(CF_UNICODETEXT, {Wide(L"  note\r\n\r\n") + Wide(L"after the NUL")});
    DragAndDrop(&text);
    tray = Tray();
    ASSERT_EQ(tray.size(), 3u);
    EXPECT_EQ(tray[1].kind, 1);
    EXPECT_EQ(tray[1].text, L"https://example.org/page");
    EXPECT_EQ(tray[2].text, L"  note");
    EXPECT_EQ(tray[2].label, L"note");
    EXPECT_NE(ItemsFile().find("T\tnote\t  note\n"), std::string::npos);

    FakeData empty;
    // This block holds a NUL and nothing else, so no item is added and the source is told that
    // nothing was taken.
    empty.Offer(CF_UNICODETEXT, {Wide(L"")});
    EXPECT_EQ(DragAndDrop(&empty).second, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(Tray().size(), 3u);
}

TEST_F(FileTrayTest, VirtualFilesAreSavedUnderSafeNumberedNames) {
    const CLIPFORMAT group = Registered(L"FileGroupDescriptorW"), contents = Registered(L"FileContents");
    FakeData data;
    // A descriptor's position is the index its contents are asked for. Of the ten, the folder at
    // 5, the empty file at 6 and the failing stream at 9 are not kept, which leaves seven items.
    data.Offer(group, {Descriptors({{L"report.pdf"}, {L"report.pdf"}, {L"..."}, {L"a:b?.txt"}, {L"CON.txt"},
                                    {L"folder", true}, {L"empty.txt"}, {L"streamed.bin"}, {L"rounded.txt", false, 10},
                                    {L"broken.bin"}})});
    data.Offer(contents, {"first"}, 0);
    data.Offer(contents, {"second"}, 1);
    data.Offer(contents, {"dots"}, 2);
    data.Offer(contents, {"colon"}, 3);
    data.Offer(contents, {"device"}, 4);
    data.Offer(contents, {"", true}, 6);
    data.Offer(contents, {std::string(2500, 's'), true}, 7);  // the last block comes with S_FALSE
    // The descriptor gives a size of 10, so 10 of the 4096 bytes are written and the zero padding
    // is left out.
    data.Offer(contents, {"0123456789", false, 4096}, 8);     // global memory larger than the file
    // Two blocks of 1000 arrive before the failure, so a partly written file must not remain on
    // disk or in the tray.
    data.Offer(contents, {std::string(3000, 'b'), true, 0, 2000}, 9);  // the stream fails midway
    EXPECT_EQ(DragAndDrop(&data).second, DWORD(DROPEFFECT_COPY));

    EXPECT_EQ(vm::test::read_file(Dropped(L"report.pdf")).value_or(""), "first");
    // The number goes before the extension. A name of nothing but dots becomes "dropped-file", the
    // characters ':' and '?' become underscores, and the device name CON gets a leading
    // underscore.
    EXPECT_EQ(vm::test::read_file(Dropped(L"report (1).pdf")).value_or(""), "second");
    EXPECT_EQ(vm::test::read_file(Dropped(L"dropped-file")).value_or(""), "dots");
    EXPECT_EQ(vm::test::read_file(Dropped(L"a_b_.txt")).value_or(""), "colon");
    EXPECT_EQ(vm::test::read_file(Dropped(L"_CON.txt")).value_or(""), "device");
    EXPECT_EQ(vm::test::read_file(Dropped(L"streamed.bin")).value_or(""), std::string(2500, 's'));
    EXPECT_EQ(vm::test::read_file(Dropped(L"rounded.txt")).value_or(""), "0123456789");
    EXPECT_FALSE(vm::test::file_exists(Dropped(L"empty.txt")));
    EXPECT_FALSE(vm::test::file_exists(Dropped(L"broken.bin")));
    EXPECT_FALSE(vm::test::file_exists(Dropped(L"folder")));
    EXPECT_EQ(Tray().size(), 7u);

    // A second drop of the same name takes the next free number.
    FakeData again;
    again.Offer(group, {Descriptors({{L"report.pdf"}})});
    again.Offer(contents, {"third"}, 0);
    DragAndDrop(&again);
    EXPECT_EQ(vm::test::read_file(Dropped(L"report (2).pdf")).value_or(""), "third");
}

TEST_F(FileTrayTest, VirtualFileDescriptorLimits) {
    const CLIPFORMAT group = Registered(L"FileGroupDescriptorW"), contents = Registered(L"FileContents");
    std::vector<Descriptor> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back({L"f" + std::to_wstring(i) + L".txt"});
    FakeData data;
    data.Offer(group, {Descriptors(twenty)});
    for (int i = 0; i < 20; ++i) data.Offer(contents, {"x"}, i);
    DragAndDrop(&data);
    // The first 16 of the 20 descriptors, f0 to f15, are saved. That limit is apart from the
    // tray's capacity, so more files can reach the disk than the tray holds.
    EXPECT_TRUE(vm::test::file_exists(Dropped(L"f15.txt")));
    EXPECT_FALSE(vm::test::file_exists(Dropped(L"f16.txt")));
    EXPECT_EQ(Tray().size(), 10u);  // the capacity

    // A count larger than the descriptors present reads only those present; none saved and
    // no text: nothing is added and the effect is none.
    ClearTray();
    FakeData lying;
    // The block says 50 but holds one descriptor. No contents are offered either, so even that one
    // cannot be saved.
    lying.Offer(group, {Descriptors({{L"only.txt"}}, 50)});
    EXPECT_EQ(DragAndDrop(&lying).second, DWORD(DROPEFFECT_NONE));
    EXPECT_FALSE(vm::test::file_exists(Dropped(L"only.txt")));
    EXPECT_TRUE(Tray().empty());
}

TEST_F(FileTrayTest, PasteTakesTheClipboardsFilesElseItsText) {
    // An unshown window to own the clipboard: after EmptyClipboard without an owner window,
    // SetClipboardData would fail.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    auto put = [&](UINT format, const std::string& bytes) {
        ASSERT_TRUE(OpenClipboard(window));
        EmptyClipboard();
        // The clipboard takes moveable memory only.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        memcpy(GlobalLock(g), bytes.data(), bytes.size());
        GlobalUnlock(g);
        // On success the system owns the block, so it is not freed here.
        SetClipboardData(format, g);
        CloseClipboard();
    };
    put(CF_UNICODETEXT, Wide(L"pasted words\r\n"));
    // Set to a value that is no page, so the check below proves that the paste itself chose the
    // tray page.
    ExpandedPageIndex = -1;
    PasteClipboardToTray(window);
    auto tray = Tray();
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].text, L"pasted words");
    EXPECT_EQ(ExpandedPageIndex.load(), CurrentTrayPageIndex());
    EXPECT_TRUE(ClickExpandedFlag.load());
    EXPECT_NE(ItemsFile().find("T\tpasted words\tpasted words\n"), std::string::npos);

    const std::wstring a = files_ / L"pasted.txt";
    ASSERT_TRUE(vm::test::write_file(a, "p"));
    // `put` empties the clipboard first, so the earlier text is gone and the files are the one
    // content.
    put(CF_HDROP, DropFiles({a}));
    PasteClipboardToTray(window);
    tray = Tray();
    ASSERT_EQ(tray.size(), 2u);
    EXPECT_EQ(tray[1].path, a);
    DestroyWindow(window);
}

TEST_F(FileTrayTest, DragOutRemovesMovedFilesAndKeepsCopies) {
    const std::wstring kept = files_ / L"kept.txt", moved = files_ / L"moved.txt";
    ASSERT_TRUE(vm::test::write_file(kept, "k"));
    ASSERT_TRUE(vm::test::write_file(moved, "m"));
    AddFilesToTray({kept, moved});
    // Real positions, so that the reset to -1 after the drag can be seen.
    TrayHoverRow = 1;
    TrayHoverControl = 0;

    bool activeDuringDrag = false;
    DWORD allowedSeen = 0;
    // Stands in for the modal drag loop and runs inside DragTrayFileOut, so the locals it captures
    // by reference are still alive and filled in when the call returns.
    SetTrayDragRunner([&](IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
        activeDuringDrag = TrayDragOutActive;
        allowedSeen = allowed;
        EXPECT_NE(data, nullptr);
        // Escape cancels, a released button drops, and a button still held lets the drag go on.
        EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
        EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
        EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
        EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
        *effect = DROPEFFECT_COPY;
        return DRAGDROP_S_DROP;
    });
    DragTrayFileOut(kept);
    // Raised just for the length of the drag. It is the same flag that makes the drop target
    // refuse, which keeps a dragged item from landing in its own tray.
    EXPECT_TRUE(activeDuringDrag);
    EXPECT_FALSE(TrayDragOutActive.load());
    // Move is not among the effects offered to the target; the next case shows what follows when a
    // move is reported all the same.
    EXPECT_EQ(allowedSeen, DWORD(DROPEFFECT_COPY | DROPEFFECT_LINK));
    EXPECT_EQ(TrayHoverRow.load(), -1);
    EXPECT_EQ(TrayHoverControl.load(), -1);
    EXPECT_EQ(Tray().size(), 2u) << "a copy keeps the item";

    SetTrayDragRunner([&](IDataObject*, IDropSource*, DWORD, DWORD* effect) {
        // Plays the part of a target that moves the file itself, so nothing is left at the old
        // path when the drag returns.
        std::filesystem::rename(moved, files_ / L"elsewhere.txt");
        *effect = DROPEFFECT_MOVE;
        return DRAGDROP_S_DROP;
    });
    DragTrayFileOut(moved);
    const auto tray = Tray();
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].path, kept);
    // The items file is rewritten by the removal, without a separate save.
    EXPECT_EQ(ItemsFile().find("moved.txt"), std::string::npos);

    SetTrayDragRunner([&](IDataObject*, IDropSource*, DWORD, DWORD* effect) {
        *effect = DROPEFFECT_NONE;
        return DRAGDROP_S_CANCEL;
    });
    // The file is gone here as well, but the drag was cancelled. A missing file alone therefore
    // does not remove its item.
    DeleteFileW(kept.c_str());
    DragTrayFileOut(kept);  // a cancelled drag changes nothing
    EXPECT_EQ(Tray().size(), 1u);
}

}  // namespace
