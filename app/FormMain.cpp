#include "app/FormMain.h"

#include "app/FormAbout.h"
#include "app/FunctionLib.h"
#include "app/StatusLine.h"
#include "app/core/TextRules.h"
#include "app/survey/CompressionPass.h"
#include "app/survey/CompressionRecord.h"
#include "app/survey/FileList.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/SurveyContext.h"
#include "app/survey/SurveyProgress.h"
#include "controls/BrowseFolder.h"
#include "controls/TZelStatusBarSrc.h"
#include "platform/os/Clock.h"
#include "platform/os/LocalCompressionTarget.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/rtl/FileNameText.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/BusyState.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Labels.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/StdCtrls.h"

#include <QFontMetrics>
#include <QStandardPaths>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

using namespace vcl;

TfrmMain* frmMain = nullptr;

namespace {

template <class C> C* Make(TfrmMain* form, TWinControl* parent, const char* name) {
    auto* c = new C(form);
    c->SetName(QString::fromLatin1(name));
    c->SetParent(parent);
    return c;
}

// A label of the design: it fits its text, as stored.
TLabel* MakeLabel(TfrmMain* form, const char* name, int left, int top, int width, int height,
                  const char* caption) {
    auto* label = Make<TLabel>(form, form->Panel1, name);
    label->SetBounds(left, top, width, height);
    label->SetCaption(QString::fromLatin1(caption));
    return label;
}

TMenuItem* MakeItem(TfrmMain* form, TMenuItem& under, const char* name, const char* caption) {
    auto* item = new TMenuItem(form);
    item->SetName(QString::fromLatin1(name));
    item->SetCaption(QString::fromLatin1(caption));
    under.Add(item);
    return item;
}

// A column of the list as the design has it.
struct ListColumn {
    const char* Caption;
    int Width;
};

} // namespace

TfrmMain::TfrmMain(TComponent* AOwner)
    : TZelForm(AOwner), fileSystem_(std::make_unique<os::TLocalFileSystem>()),
      clock_(std::make_unique<os::TLocalClock>()),
      compressionTarget_(std::make_unique<os::TLocalCompressionTarget>()) {}

TWorkPool& TfrmMain::SurveyPool() {
    // Rows that came without a search (a file dropped on the list) get the rule for no disk.
    if (!survey_) {
        survey_ =
            std::make_unique<TSurveyContext>(*fileSystem_, std::vector<std::string>{}, threads_);
    }
    return survey_->Pool();
}

TfrmMain::~TfrmMain() {
    if (frmMain == this) {
        frmMain = nullptr;
    }
}

QString TfrmMain::DefaultSearchFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Tarnwell");
}

const QString& TfrmMain::PlacementKey() {
    static const QString key = QStringLiteral("\\Software\\Tarnwell\\Dormavik");
    return key;
}

void TfrmMain::Design() {
    TZelForm::Design();
    SetName(QStringLiteral("frmMain"));
    SetBounds(289, 105, 432, 294);
    SetCaption(QStringLiteral("Dormavik by Tarnwell"));
    SetFont(DesignFont(QStringLiteral("MS Sans Serif"), -11));
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };

    FileListView = Make<TListView>(this, this, "FileListView");
    FileListView->SetBounds(0, 89, 424, 140);
    FileListView->SetAlign(TAlign::alClient);
    for (const ListColumn c :
         {ListColumn{"Name", 100}, ListColumn{"Path", 100}, ListColumn{"Last Accessed", 50},
          ListColumn{"Size", 50}, ListColumn{"Compressed", 50}}) {
        TListColumn* column = FileListView->Columns().Add();
        column->SetCaption(QString::fromLatin1(c.Caption));
        column->SetWidth(c.Width);
    }
    FileListView->SetData(std::make_unique<TFileList>(vcl::CollationLocale()));
    FileListView->SetReadOnly(true);
    FileListView->SetHotTrack(true);
    FileListView->SetRowSelect(true);
    FileListView->SetSortType(TSortType::stText);
    FileListView->SetViewStyle(TViewStyle::vsReport);
    FileListView->SetTabOrder(0);

    Panel1 = Make<TPanel>(this, this, "Panel1");
    Panel1->SetBounds(0, 0, 424, 89);
    Panel1->SetAlign(TAlign::alTop);
    Panel1->SetBevelOuter(TPanelBevel::bvNone);
    Panel1->SetTabOrder(1);

    Label1 = MakeLabel(this, "Label1", 8, 10, 123, 13, "Find files not accessed for");

    eDays = Make<TEdit>(this, Panel1, "eDays");
    eDays->SetBounds(144, 8, 57, 21);
    eDays->SetText(QStringLiteral("120"));
    eDays->SetTabOrder(0);

    Label2 = MakeLabel(this, "Label2", 208, 10, 25, 13, "days.");
    Label3 = MakeLabel(this, "Label3", 8, 42, 60, 13, "Search From");

    eSearch = Make<TEdit>(this, Panel1, "eSearch");
    eSearch->SetBounds(8, 56, 201, 21);
    eSearch->SetText(DefaultSearchFolder());
    eSearch->SetTabOrder(1);

    btnBrowse = Make<TButton>(this, Panel1, "btnBrowse");
    btnBrowse->SetBounds(216, 56, 75, 21);
    btnBrowse->SetCaption(QStringLiteral("Browse..."));
    btnBrowse->SetTabOrder(2);
    btnBrowse->OnClick = [this](TObject* Sender) { btnBrowseClick(Sender); };

    btnSearch = Make<TButton>(this, Panel1, "btnSearch");
    btnSearch->SetBounds(336, 8, 75, 25);
    btnSearch->SetCaption(QStringLiteral("Search"));
    btnSearch->SetTabOrder(3);
    btnSearch->OnClick = [this](TObject* Sender) { btnSearchClick(Sender); };

    btnCopress = Make<TButton>(this, Panel1, "btnCopress");
    btnCopress->SetBounds(336, 40, 75, 25);
    btnCopress->SetCaption(QStringLiteral("Compress"));
    btnCopress->SetTabOrder(4);
    btnCopress->OnClick = [this](TObject* Sender) { btnCopressClick(Sender); };

    ZelStatusBar1 = Make<TZelStatusBar>(this, this, "ZelStatusBar1");
    ZelStatusBar1->SetBounds(0, 229, 424, 19);
    // The stored panels replace whatever the bar starts with.
    ZelStatusBar1->Panels().Clear();
    for (int i = 0; i < 4; ++i) {
        ZelStatusBar1->Panels().Add()->SetWidth(50);
    }
    ZelStatusBar1->Panels()[0]->SetText(QStringLiteral("Ready."));
    ZelStatusBar1->SetSimplePanel(false);
    ZelStatusBar1->SetSimpleText(QStringLiteral("Ready."));

    BrowseFolder = new TBrowseFolder(this);
    BrowseFolder->SetName(QStringLiteral("BrowseFolder"));
    BrowseFolder->SetTitle(QStringLiteral("Search From"));
    BrowseFolder->SetCallbackParam(0);
    BrowseFolder->SetFlags({});
    BrowseFolder->SetShowFullPath(true);

    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName(QStringLiteral("MainMenu1"));
    File1 = MakeItem(this, MainMenu1->Items(), "File1", "&File");
    Search1 = MakeItem(this, *File1, "Search1", "Search");
    Search1->OnClick = [this](TObject* Sender) { Search1Click(Sender); };
    N1 = MakeItem(this, *File1, "N1", "-");
    Exit1 = MakeItem(this, *File1, "Exit1", "E&xit");
    Exit1->OnClick = [this](TObject* Sender) { Exit1Click(Sender); };
    Help1 = MakeItem(this, MainMenu1->Items(), "Help1", "&Help");
    About1 = MakeItem(this, *Help1, "About1", "&About...");
    About1->OnClick = [this](TObject* Sender) { About1Click(Sender); };
    SetMenu(MainMenu1);

    // For assistive technology each field bears the text of the label that introduces it.
    eDays->Widget()->setAccessibleName(Label1->Caption());
    eSearch->Widget()->setAccessibleName(Label3->Caption());
    // The list and the status bar are named by what they hold.
    FileListView->Widget()->setAccessibleName(QStringLiteral("Files found"));
    ZelStatusBar1->Widget()->setAccessibleName(QStringLiteral("Status"));
}

void TfrmMain::FormCreate(TObject* /*Sender*/) {
    SetSavePosition(true);
    SetSaveSize(true);
    SetRegKey(PlacementKey());
}

TFileList& TfrmMain::FileList() const {
    return static_cast<TFileList&>(*FileListView->Data());
}

void TfrmMain::ClearFileList() {
    FileList().Clear();
}

void TfrmMain::btnSearchClick(TObject* /*Sender*/) {
    ClearFileList();
    Screen->SetCursor(crHourGlass);
    SearchFolder(eSearch->Text());
}

void TfrmMain::Search1Click(TObject* Sender) {
    btnSearchClick(Sender);
}

void TfrmMain::ShowProgress(const QString& lead, const QString& detail, bool folder) {
    const QRect panel = ZelStatusBar1->PanelRect(0);
    // The text sits inside the panel's sunken frame and its margins.
    constexpr int kInside = 8;
    ZelStatusBar1->Panels()[0]->SetText(
        FitText(lead, detail, folder ? TTailKind::Folder : TTailKind::FileName,
                QFontMetrics(ZelStatusBar1->Widget()->font()), panel.width() - kInside));
}

void TfrmMain::SearchFolder(const QString& folderText) {
    // The walk fills a list of its own on the worker thread; the view shows an empty one
    // meanwhile, so it never reads rows while they are added.
    FileListView->SetData(std::make_unique<TFileList>(vcl::CollationLocale()));
    const std::string folder = FileNameBytes(folderText);
    // The thread rule for the folder's disk, once for the walk, the sort and the pass.
    survey_.reset();
    survey_ =
        std::make_unique<TSurveyContext>(*fileSystem_, std::vector<std::string>{folder}, threads_);
    auto found = std::make_unique<TFileList>(survey_->SharedPool(), vcl::CollationLocale());
    TSurveyProgress progress;
    TBusyState busy(*this);
    TProgressAnnouncer announcer(ZelStatusBar1->Widget());
    busy.OnCancel = [&progress] { progress.Cancel(); };
    busy.OnProgress = [this, &progress, &announcer] {
        const QString lead = SearchProgressLead(progress.Examined.load(), progress.Listed.load());
        ShowProgress(lead, FileNameText(progress.Current()), true);
        announcer.Progress(lead.chopped(2));
    };
    TFileList& list = *found;
    const TCompressionRecord record = TCompressionRecord::Load(TCompressionRecord::DefaultFile());
    TStaleFileScan scan(*fileSystem_, *clock_, NumberFromText(eDays->Text()),
                        ShowingDeclined([&list](const TFileFacts& facts) { list.Append(facts); },
                                        record, *compressionTarget_),
                        &progress);
    scan.SetPool(&survey_->Pool());
    // The hint panel says what this run did, until the hint next changes; an error of
    // the walk leaves no progress text behind either.
    auto tell = [&](TRunEnd end) {
        const QString said =
            SearchOutcomeText(end, progress.Examined.load(), progress.Listed.load());
        ZelStatusBar1->Panels()[0]->SetText(said);
        announcer.Finished(said);
    };
    // The rows found go to the view on every path, an error of the walk included, and
    // are sorted before the view reads them.
    std::exception_ptr failure;
    try {
        busy.Run([&] { scan.SearchFolder(folder); });
    } catch (...) {
        failure = std::current_exception();
    }
    found->Sort();
    FileListView->SetData(std::move(found));
    if (failure) {
        tell(TRunEnd::Failed);
        std::rethrow_exception(failure);
    }
    tell(progress.Cancelled() ? TRunEnd::Stopped : TRunEnd::Done);
    if (!busy.CloseRequested()) {
        TellOfAccessTimes(folder);
    }
}

void TfrmMain::TellOfAccessTimes(const std::string& folder) {
    const std::optional<std::string> mountPoint = mountNotices_.NoAccessTimesFirstSeen(folder);
    if (!mountPoint) {
        return;
    }
    const QString point = FileNameText(*mountPoint);
    // Under noatime no read and no write moves a file's access time: it stays where the
    // file's creation (or the last read before noatime, or a program setting it) put it.
    ShowInfoBox(QStringLiteral("The file system mounted at %1 does not record when files are "
                               "read: it is mounted with noatime. There a file's last access "
                               "time stays at the time the file was made (or last read before "
                               "noatime was set, or set by a program), and neither reading nor "
                               "writing it moves that time. So this list shows files made more "
                               "than the given number of days ago, even if they were read or "
                               "changed since.\n\nMounted with relatime, the default, it "
                               "records access times.")
                    .arg(point));
}

void TfrmMain::ExamineFile(const std::string& path) {
    TFileList& list = FileList();
    TStaleFileScan scan(*fileSystem_, *clock_, NumberFromText(eDays->Text()),
                        [&list](const TFileFacts& facts) { list.Append(facts); });
    scan.ExamineFile(path);
}

void TfrmMain::SetFileSystem(std::unique_ptr<os::IFileSystem> fileSystem) {
    fileSystem_ = std::move(fileSystem);
}

void TfrmMain::SetClock(std::unique_ptr<os::IClock> clock) {
    clock_ = std::move(clock);
}

void TfrmMain::SetCompressionTarget(std::unique_ptr<os::ICompressionTarget> target) {
    compressionTarget_ = std::move(target);
}

os::TCompressResult TfrmMain::CompressFile(const std::string& path, const os::TFileId* scanned) {
    os::TFileStamp stamp;
    const os::TCompressResult checked =
        compressionTarget_->Check(path, scanned, os::TRewriteKind::rkCompress, stamp);
    if (!checked.Ok()) {
        return checked;
    }
    return compressionTarget_->Rewrite(path, scanned, os::TRewriteKind::rkCompress, {});
}

void TfrmMain::btnCopressClick(TObject* /*Sender*/) {
    Screen->SetCursor(crHourGlass);
    const TFileList& rows = FileList();
    // Sorted now, on this thread: the pass and the view then only read the rows.
    rows.RowCount();
    TSurveyProgress progress;
    TBusyState busy(*this);
    TProgressAnnouncer announcer(ZelStatusBar1->Widget());
    busy.OnCancel = [&progress] { progress.Cancel(); };
    busy.OnProgress = [this, &progress, &announcer] {
        const std::uint64_t total = progress.Total.load();
        const std::uint64_t at = std::min(progress.Done.load() + 1, total);
        const std::string current = progress.Current();
        const std::string name = current.substr(current.rfind(os::PathDelimiter) + 1);
        const QString lead = PassProgressLead(at, total);
        ShowProgress(lead, FileNameText(name), false);
        announcer.Progress(lead.chopped(2));
    };
    // Each row not marked compressed is checked, then rewritten through the window's
    // compression target, in list order. The boxes wait until the pass has ended.
    TCompressionOutcome outcome;
    busy.Run([&] {
        TCompressionRecord record = TCompressionRecord::Load(TCompressionRecord::DefaultFile());
        TCompressionOptions options;
        options.Progress = &progress;
        options.ParallelFor = OnPool(SurveyPool());
        options.Record = &record;
        outcome = CompressRows(rows, *compressionTarget_, options);
    });
    const bool stopped = outcome.Report.Cancelled;
    const QString said =
        PassOutcomeText(outcome, progress.Done.load(), progress.Total.load(), rows.RowCount());
    ZelStatusBar1->Panels()[0]->SetText(said);
    announcer.Finished(said);
    // The warning keeps its text and gives the reason under it; a pass that ran to its end
    // says what it did (a stopped one has said so in the hint panel).
    if (outcome.Failure) {
        ShowWarningBox(outcome.Failure->Text(), outcome.FailureDetail());
    } else if (!stopped && outcome.AskedAnything()) {
        ShowInfoBox(outcome.Report.Text());
    }
}

void TfrmMain::btnBrowseClick(TObject* /*Sender*/) {
    ClearFileList();
    if (BrowseFolder->Execute()) {
        eSearch->SetText(BrowseFolder->SelectedPath());
    }
}

void TfrmMain::Exit1Click(TObject* /*Sender*/) {
    Close();
}

void TfrmMain::About1Click(TObject* /*Sender*/) {
    ShowAboutBox();
}
