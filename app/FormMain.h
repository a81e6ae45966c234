// The main window: the day count and the folder, the buttons that start the scan and the
// compression pass, the list of stale files, the status bar, the folder picker and the
// menu. It remembers its placement under \Software\Tarnwell\Dormavik.
#pragma once

#include "app/survey/MountNotices.h"
#include "forms/TZelFormSrc.h"
#include "platform/os/CompressionTarget.h"
#include "platform/os/FileSystem.h"

#include <QString>
#include <memory>
#include <string>

class TSurveyContext;
class TWorkPool;

namespace os {
class IClock;
} // namespace os
namespace vcl {
class TButton;
class TEdit;
class TLabel;
class TListView;
class TMainMenu;
class TMenuItem;
class TPanel;
} // namespace vcl
class TBrowseFolder;
class TFileList;
class TZelStatusBar;

class TfrmMain : public TZelForm {
public:
    explicit TfrmMain(vcl::TComponent* AOwner);
    ~TfrmMain() override;

    // The components of the stored design, owned by the form.
    TBrowseFolder* BrowseFolder = nullptr;
    vcl::TListView* FileListView = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* File1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* Help1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;
    vcl::TMenuItem* Search1 = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TEdit* eDays = nullptr;
    vcl::TEdit* eSearch = nullptr;
    vcl::TButton* btnBrowse = nullptr;
    vcl::TButton* btnSearch = nullptr;
    vcl::TButton* btnCopress = nullptr;
    TZelStatusBar* ZelStatusBar1 = nullptr;

    // The handlers of the design.
    // Empties the list, then offers the folder picker; a confirmed choice replaces the
    // folder text, even with an empty path.
    void btnBrowseClick(vcl::TObject* Sender);
    // Empties the list, puts up the hourglass (the idle reset takes it down) and searches
    // the folder text.
    void btnSearchClick(vcl::TObject* Sender);
    // The compression pass over the rows in list order; the first failure is shown.
    // Progress shows in the hint panel; Escape stops the pass after the file being asked.
    void btnCopressClick(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void Search1Click(vcl::TObject* Sender);
    // Switches on the remembered placement.
    void FormCreate(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);

    // The survey's operations. Folder texts are shown text; paths are bytes as the file
    // system gives them.
    // Walks the folder (with or without a trailing "/") and all its subfolders, listing
    // every file older than the day count of eDays. The window stays alive meanwhile: the
    // list is empty, the hint panel shows progress, input is dropped, and Escape or the
    // close box stops the walk with the rows found so far. Where the folder's mount keeps
    // no access times, says so once per mount.
    void SearchFolder(const QString& folderText);
    // Lists the one file at `path` when it is older than the day count. The walk tests its
    // files inside the survey (it reads their facts with the folder); this is the same test
    // for a file named alone, which is how it is checked on the window.
    void ExamineFile(const std::string& path);
    // Asks the file system to keep the file compressed (the pass's check, then its rewrite,
    // through the compression target): ok when it has, else why not. `scanned`, when given,
    // is the file the scan saw, which the path must still name.
    os::TCompressResult CompressFile(const std::string& path, const os::TFileId* scanned = nullptr);
    // Removes every row of FileListView.
    void ClearFileList();

    // Where the survey reads files and "today", and where the pass sends every step of its
    // requests: the local file system, the machine's local clock and the local file
    // systems' compression until replaced.
    void SetFileSystem(std::unique_ptr<os::IFileSystem> fileSystem);
    void SetClock(std::unique_ptr<os::IClock> clock);
    void SetCompressionTarget(std::unique_ptr<os::ICompressionTarget> target);
    // The threads of a search and its pass: 0 (the default) by the thread rule for the
    // folder's disk; tests that follow the walk folder by folder ask for one.
    void SetThreads(unsigned threads) { threads_ = threads; }

    // The rows FileListView shows.
    TFileList& FileList() const;

    // Where eSearch starts: the user's documents folder followed by "/Tarnwell".
    static QString DefaultSearchFolder();
    // The registry key of the placement.
    static const QString& PlacementKey();

protected:
    void Design() override;

private:
    // Shows `lead` followed by `detail` in the hint panel, `detail` (a folder, else a
    // file name) shortened to the panel's width.
    void ShowProgress(const QString& lead, const QString& detail, bool folder);
    void TellOfAccessTimes(const std::string& folder);
    TWorkPool& SurveyPool();

    std::unique_ptr<os::IFileSystem> fileSystem_;
    std::unique_ptr<os::IClock> clock_;
    std::unique_ptr<os::ICompressionTarget> compressionTarget_;
    // The last search's pool, which its rows' pass uses too.
    std::unique_ptr<TSurveyContext> survey_;
    TMountNotices mountNotices_;
    unsigned threads_ = 0;
};

// The one main window, made by the program's start-up.
extern TfrmMain* frmMain;
