#include "platform/vcl/ShellBrowse.h"

#include "platform/os/LocalFileSystem.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThreadPool>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vcl {

// --- Item identifiers -------------------------------------------------------------------

namespace {
std::atomic<long> gAllocated{0};
} // namespace

PItemIDList ILCreate(TShellItemKind kind, std::string path, QString displayName, int image) {
    auto* pidl = new ITEMIDLIST{kind, std::move(path), std::move(displayName), image};
    ++gAllocated;
    return pidl;
}

PItemIDList ILClone(PCItemIDList pidl) {
    if (pidl == nullptr) {
        return nullptr;
    }
    return ILCreate(pidl->Kind, pidl->Path, pidl->DisplayName, pidl->Image);
}

void CoTaskMemFree(PItemIDList pidl) noexcept {
    if (pidl == nullptr) {
        return;
    }
    delete pidl;
    --gAllocated;
}

long ItemIDListsAllocated() noexcept {
    return gAllocated.load();
}

// --- Special folders and paths ----------------------------------------------------------

namespace {

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string XdgBaseDir(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    const std::string home = HomeDir();
    return home.empty() ? std::string() : home + "/" + fallbackUnderHome;
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

QString FolderDisplayName(const std::string& path) {
    if (path == "/") {
        return QStringLiteral("File System");
    }
    const auto slash = path.rfind('/');
    return QFile::decodeName(
        QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

struct TLocation {
    TShellItemKind Kind = TShellItemKind::Folder;
    std::string Path;
    QString Name;
    int Image = siFolder;
};

TLocation FolderLocation(std::string path, int image = siFolder, QString name = {}) {
    path = WithoutTrailingSlash(std::move(path));
    if (name.isEmpty()) {
        name = FolderDisplayName(path);
    }
    return {TShellItemKind::Folder, std::move(path), std::move(name), image};
}

TLocation DesktopLocation() {
    return {TShellItemKind::Desktop, {}, QStringLiteral("Desktop"), siDesktop};
}

TLocation VolumesLocation() {
    return {TShellItemKind::Volumes, {}, QStringLiteral("Computer"), siComputer};
}

std::optional<TLocation> ExistingFolder(const std::string& path, int image = siFolder,
                                        QString name = {}) {
    if (!IsDirectory(path)) {
        return std::nullopt;
    }
    return FolderLocation(path, image, std::move(name));
}

std::optional<TLocation> SpecialLocation(int csidl) {
    const std::string home = HomeDir();
    switch (csidl) {
    case CSIDL_DESKTOP:
        return DesktopLocation();
    case CSIDL_DRIVES:
        return VolumesLocation();
    case CSIDL_PROFILE:
        return ExistingFolder(home, siHome, QStringLiteral("Home"));
    case CSIDL_PERSONAL:
        return ExistingFolder(XdgUserDir("DOCUMENTS"));
    case CSIDL_DESKTOPDIRECTORY:
        return ExistingFolder(XdgUserDir("DESKTOP"), siDesktop);
    case CSIDL_TEMPLATES:
        return ExistingFolder(XdgUserDir("TEMPLATES"));
    case CSIDL_MYMUSIC:
        return ExistingFolder(XdgUserDir("MUSIC"));
    case CSIDL_MYVIDEO:
        return ExistingFolder(XdgUserDir("VIDEOS"));
    case CSIDL_MYPICTURES:
        return ExistingFolder(XdgUserDir("PICTURES"));
    case CSIDL_BITBUCKET:
        return ExistingFolder(XdgBaseDir("XDG_DATA_HOME", ".local/share") + "/Trash/files", siTrash,
                              QStringLiteral("Trash"));
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
        return ExistingFolder(XdgBaseDir("XDG_DATA_HOME", ".local/share") + "/applications");
    case CSIDL_STARTUP:
        return ExistingFolder(XdgBaseDir("XDG_CONFIG_HOME", ".config") + "/autostart");
    case CSIDL_FONTS:
        return ExistingFolder(XdgBaseDir("XDG_DATA_HOME", ".local/share") + "/fonts");
    default:
        // Control panel, printers, favourites, recent, send-to, network: no counterpart.
        return std::nullopt;
    }
}

// The desktop's items: the desktop folder (when it is not home itself), home, the root.
std::vector<TLocation> DesktopItems() {
    std::vector<TLocation> items;
    const std::string home = HomeDir();
    const std::string desktop = WithoutTrailingSlash(XdgUserDir("DESKTOP"));
    if (desktop != home && IsDirectory(desktop)) {
        items.push_back(FolderLocation(desktop, siDesktop));
    }
    if (IsDirectory(home)) {
        items.push_back(FolderLocation(home, siHome, QStringLiteral("Home")));
    }
    items.push_back(FolderLocation("/", siDrive));
    return items;
}

// Mount tables escape blanks, tabs, newlines and backslashes as three octal digits.
std::string UnescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The mounted volumes a person would pick from: block devices and network shares, and
// the root in any case; pseudo file systems are left out.
std::vector<TLocation> VolumeItems() {
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};
    std::vector<std::string> mountPoints{"/"};
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type)) {
            continue;
        }
        const bool network = std::any_of(std::begin(kNetwork), std::end(kNetwork),
                                         [&](const char* t) { return type == t; });
        if (!network && (device.empty() || device[0] != '/')) {
            continue;
        }
        mountPoint = WithoutTrailingSlash(UnescapeMountField(mountPoint));
        if (std::find(mountPoints.begin(), mountPoints.end(), mountPoint) == mountPoints.end()) {
            mountPoints.push_back(mountPoint);
        }
    }
    std::sort(mountPoints.begin() + 1, mountPoints.end());
    std::vector<TLocation> items;
    for (const std::string& mountPoint : mountPoints) {
        if (IsDirectory(mountPoint)) {
            items.push_back(FolderLocation(mountPoint, siDrive));
        }
    }
    return items;
}

const char* ClassicUserDirName(std::string_view key) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"DESKTOP", "Desktop"},     {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"},
        {"MUSIC", "Music"},         {"PICTURES", "Pictures"},   {"PUBLICSHARE", "Public"},
        {"TEMPLATES", "Templates"}, {"VIDEOS", "Videos"},
    };
    for (const auto& [k, name] : kNames) {
        if (key == k) {
            return name;
        }
    }
    return nullptr;
}

} // namespace

std::string ParseXdgUserDir(std::string_view fileText, std::string_view key,
                            std::string_view home) {
    const std::string name = "XDG_" + std::string(key) + "_DIR=\"";
    std::string result;
    size_t lineStart = 0;
    while (lineStart < fileText.size()) {
        size_t lineEnd = fileText.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = fileText.size();
        }
        std::string_view line = fileText.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (line.substr(0, name.size()) != name) {
            continue;
        }
        std::string_view rest = line.substr(name.size());
        std::string value;
        if (rest.substr(0, 5) == "$HOME" &&
            (rest.size() > 5 && (rest[5] == '/' || rest[5] == '"'))) {
            if (home.empty()) {
                continue;
            }
            value = home;
            rest.remove_prefix(5);
        } else if (rest.empty() || rest.front() != '/') {
            continue; // relative paths are not valid here
        }
        bool closed = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                value.push_back(rest[++i]);
            } else if (rest[i] == '"') {
                closed = true;
                break;
            } else {
                value.push_back(rest[i]);
            }
        }
        if (closed && !value.empty()) {
            result = WithoutTrailingSlash(std::move(value)); // the last setting wins
        }
    }
    return result;
}

std::string XdgUserDir(std::string_view key) {
    const std::string home = HomeDir();
    if (home.empty()) {
        return {};
    }
    const std::string config = XdgBaseDir("XDG_CONFIG_HOME", ".config");
    std::string dir = ParseXdgUserDir(ReadSmallFile(config + "/user-dirs.dirs"), key, home);
    if (!dir.empty()) {
        return dir;
    }
    const char* classic = ClassicUserDirName(key);
    return classic == nullptr ? std::string() : home + "/" + classic;
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PItemIDList* ppidl) {
    (void)owner;
    if (ppidl == nullptr) {
        return E_INVALIDARG;
    }
    *ppidl = nullptr;
    std::optional<TLocation> location = SpecialLocation(csidl);
    if (!location) {
        return E_FAIL;
    }
    *ppidl = ILCreate(location->Kind, std::move(location->Path), std::move(location->Name),
                      location->Image);
    return S_OK;
}

bool SHGetPathFromIDList(PCItemIDList pidl, std::string& path) {
    path.clear();
    if (pidl == nullptr || pidl->Kind != TShellItemKind::Folder || pidl->Path.empty()) {
        return false;
    }
    path = pidl->Path;
    return true;
}

QIcon ShellImage(int index) {
    QStyle* style = QApplication::style();
    if (style == nullptr) {
        return {};
    }
    switch (index) {
    case siDesktop:
        return style->standardIcon(QStyle::SP_DesktopIcon);
    case siHome:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case siDrive:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case siComputer:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case siTrash:
        return style->standardIcon(QStyle::SP_TrashIcon);
    default:
        return style->standardIcon(QStyle::SP_DirIcon);
    }
}

// --- The folder tree --------------------------------------------------------------------

namespace {

// Subfolders of one folder, sorted for display; hidden ones are left out.
struct TListing {
    std::vector<std::string> Names;
    std::vector<QString> DisplayNames;
};

// The text a name sorts by: every run of digits widened with leading zeros, so that the
// collation puts numbers in numeric order ("d2" before "d10") in every locale.
QString NaturalSortText(const QString& name) {
    constexpr qsizetype kWidth = 20;
    QString out;
    out.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size();) {
        if (name[i] < u'0' || name[i] > u'9') {
            out += name[i++];
            continue;
        }
        qsizetype end = i;
        while (end < name.size() && name[end] >= u'0' && name[end] <= u'9') {
            ++end;
        }
        if (end - i < kWidth) {
            out += QString(kWidth - (end - i), u'0');
        }
        out += QStringView(name).sliced(i, end - i);
        i = end;
    }
    return out;
}

TListing ListSubfolders(const std::string& path) {
    TListing listing;
    const auto folder = os::TLocalFolder::Open(path);
    os::TFolderEntries entries;
    if (!folder || !folder->ReadEntries(entries, os::TEntryDetail::Kind)) {
        return listing;
    }
    struct Item {
        std::string Name;
        QString Display;
        QCollatorSortKey Key;
    };
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<Item> items;
    for (size_t i = 0; i < entries.Count(); ++i) {
        const os::TFolderEntry entry = entries[i];
        // The hidden bit also covers "." and "..".
        if ((entry.Attributes & os::faDirectory) == 0 || (entry.Attributes & os::faHidden) != 0) {
            continue;
        }
        QString display = QFile::decodeName(
            QByteArray(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())));
        QCollatorSortKey key = collator.sortKey(NaturalSortText(display));
        items.push_back({std::string(entry.Name), std::move(display), std::move(key)});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const int c = a.Key.compare(b.Key);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    listing.Names.reserve(items.size());
    listing.DisplayNames.reserve(items.size());
    for (Item& item : items) {
        listing.Names.push_back(std::move(item.Name));
        listing.DisplayNames.push_back(std::move(item.Display));
    }
    return listing;
}

// A lazy tree over the namespace with one top item, the root. A folder's subfolders are
// read on a worker thread when the view first asks for them, so a huge folder never
// holds up the dialog; until then the folder is assumed to have some.
class FolderModel : public QAbstractItemModel {
public:
    enum class TState { Unread, Reading, Read };
    struct Node {
        Node* Parent = nullptr;
        int Row = 0;
        TLocation Item;
        TState State = TState::Unread;
        std::vector<std::unique_ptr<Node>> Children;
    };

    explicit FolderModel(TLocation root) : channel_(std::make_shared<Channel>()) {
        root_ = std::make_unique<Node>();
        root_->Item = std::move(root);
        channel_->Model = this;
    }
    ~FolderModel() override {
        // From here on a worker that finishes posts nothing; a result already posted is
        // dropped with this object's pending events.
        std::lock_guard lock(channel_->Mutex);
        channel_->Model = nullptr;
    }

    Node* NodeOf(const QModelIndex& index) const {
        return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
    }
    QModelIndex RootIndex() const { return createIndex(0, 0, root_.get()); }
    TItemIDListPtr IdOf(const Node* node) const {
        if (node == nullptr) {
            return nullptr;
        }
        return TItemIDListPtr(
            ILCreate(node->Item.Kind, node->Item.Path, node->Item.Name, node->Item.Image));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (column != 0 || row < 0) {
            return {};
        }
        if (!parent.isValid()) {
            return row == 0 ? RootIndex() : QModelIndex();
        }
        const Node* p = NodeOf(parent);
        if (p == nullptr || row >= static_cast<int>(p->Children.size())) {
            return {};
        }
        return createIndex(row, 0, p->Children[static_cast<size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override {
        const Node* node = NodeOf(child);
        if (node == nullptr || node->Parent == nullptr) {
            return {};
        }
        return createIndex(node->Parent->Row, 0, node->Parent);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        if (!parent.isValid()) {
            return 1;
        }
        if (parent.column() != 0) {
            return 0;
        }
        return static_cast<int>(NodeOf(parent)->Children.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override {
        if (!parent.isValid()) {
            return true;
        }
        const Node* node = NodeOf(parent);
        return node->State != TState::Read || !node->Children.empty();
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        const Node* node = NodeOf(parent);
        return node != nullptr && node->State == TState::Unread;
    }
    void fetchMore(const QModelIndex& parent) override {
        Node* node = NodeOf(parent);
        if (node == nullptr || node->State != TState::Unread) {
            return;
        }
        switch (node->Item.Kind) {
        case TShellItemKind::Desktop:
            node->State = TState::Reading;
            Insert(node, DesktopItems());
            break;
        case TShellItemKind::Volumes:
            node->State = TState::Reading;
            Insert(node, VolumeItems());
            break;
        case TShellItemKind::Folder:
            ReadInBackground(node);
            break;
        }
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Node* node = NodeOf(index);
        if (node == nullptr) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return node->Item.Name;
        case Qt::DecorationRole:
            return ShellImage(node->Item.Image);
        case Qt::ToolTipRole:
            return node->Item.Kind == TShellItemKind::Folder
                       ? QFile::decodeName(QByteArray::fromStdString(node->Item.Path))
                       : QVariant();
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    struct Channel {
        std::mutex Mutex;
        FolderModel* Model = nullptr;
    };

    void ReadInBackground(Node* node) {
        node->State = TState::Reading;
        const quint64 job = ++lastJob_;
        pending_[job] = node;
        std::shared_ptr<Channel> channel = channel_;
        std::string path = node->Item.Path;
        QThreadPool::globalInstance()->start([channel, job, path = std::move(path)] {
            auto listing = std::make_shared<TListing>(ListSubfolders(path));
            std::lock_guard lock(channel->Mutex);
            if (FolderModel* model = channel->Model) {
                QMetaObject::invokeMethod(
                    model, [model, job, listing] { model->Deliver(job, std::move(*listing)); },
                    Qt::QueuedConnection);
            }
        });
    }

    void Deliver(quint64 job, TListing listing) {
        const auto it = pending_.find(job);
        if (it == pending_.end()) {
            return;
        }
        Node* node = it->second;
        pending_.erase(it);
        std::vector<TLocation> items;
        items.reserve(listing.Names.size());
        const std::string prefix = node->Item.Path == "/" ? "/" : node->Item.Path + "/";
        for (size_t i = 0; i < listing.Names.size(); ++i) {
            items.push_back({TShellItemKind::Folder, prefix + listing.Names[i],
                             std::move(listing.DisplayNames[i]), siFolder});
        }
        Insert(node, std::move(items));
    }

    void Insert(Node* node, std::vector<TLocation> items) {
        const QModelIndex parentIndex = createIndex(node->Row, 0, node);
        if (items.empty()) {
            node->State = TState::Read;
            // The expand mark goes: the folder turned out to have no subfolders.
            emit dataChanged(parentIndex, parentIndex);
            return;
        }
        beginInsertRows(parentIndex, 0, static_cast<int>(items.size()) - 1);
        node->Children.reserve(items.size());
        for (TLocation& item : items) {
            auto child = std::make_unique<Node>();
            child->Parent = node;
            child->Row = static_cast<int>(node->Children.size());
            child->Item = std::move(item);
            node->Children.push_back(std::move(child));
        }
        node->State = TState::Read;
        endInsertRows();
    }

    std::unique_ptr<Node> root_;
    std::shared_ptr<Channel> channel_;
    std::map<quint64, Node*> pending_;
    quint64 lastJob_ = 0;
};

std::vector<TBrowseDialog*>& OpenDialogs() {
    static std::vector<TBrowseDialog*> dialogs;
    return dialogs;
}

} // namespace

// --- The browse dialog ------------------------------------------------------------------

class TBrowseDialog::Impl {
public:
    Impl(TBrowseDialog& self, BROWSEINFO& bi) : self_(self), bi_(bi) {
        TLocation root = DesktopLocation();
        if (bi.pidlRoot != nullptr) {
            root = {bi.pidlRoot->Kind, bi.pidlRoot->Path, bi.pidlRoot->DisplayName,
                    bi.pidlRoot->Image};
        }
        model = std::make_unique<FolderModel>(std::move(root));

        dialog = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::WindowTitleHint |
                                                        Qt::WindowCloseButtonHint |
                                                        Qt::WindowSystemMenuHint);
        dialog->setObjectName(QStringLiteral("BrowseForFolder"));
        dialog->setWindowTitle(QStringLiteral("Browse for Folder"));
        dialog->setWindowModality(Qt::NonModal);
        auto* layout = new QVBoxLayout(dialog.get());

        title = new QLabel(bi.lpszTitle, dialog.get());
        title->setObjectName(QStringLiteral("Title"));
        title->setWordWrap(true);
        title->setVisible(!bi.lpszTitle.isEmpty());
        layout->addWidget(title);

        tree = new QTreeView(dialog.get());
        tree->setObjectName(QStringLiteral("FolderTree"));
        tree->setHeaderHidden(true);
        tree->setUniformRowHeights(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setModel(model.get());
        layout->addWidget(tree, 1);

        if ((bi.ulFlags & BIF_STATUSTEXT) != 0) {
            status = new QLabel(dialog.get());
            status->setObjectName(QStringLiteral("StatusText"));
            status->setTextFormat(Qt::PlainText);
            layout->addWidget(status);
        }

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        ok = new QPushButton(QStringLiteral("OK"), dialog.get());
        ok->setObjectName(QStringLiteral("OK"));
        ok->setDefault(true);
        cancel = new QPushButton(QStringLiteral("Cancel"), dialog.get());
        cancel->setObjectName(QStringLiteral("Cancel"));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);

        QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, dialog.get(),
                         [this](const QModelIndex& current) { Highlighted(current); });

        layout->activate();
        dialog->resize(dialog->sizeHint().expandedTo(QSize(320, 380)));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(), dialog->size());
            r.moveCenter(screen->availableGeometry().center());
            dialog->move(r.topLeft());
        }
    }

    TItemIDListPtr Run() {
        // The window exists, though hidden, when the callback first hears of it.
        dialog->winId();
        Notify(BFFM_INITIALIZED, 0);
        const QModelIndex root = model->RootIndex();
        tree->setCurrentIndex(root);
        tree->expand(root);
        bool finished = false;
        QEventLoop loop;
        QObject::connect(dialog.get(), &QDialog::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        tree->setFocus();
        if (!finished) {
            loop.exec(QEventLoop::DialogExec);
        }
        dialog->hide();
        if (dialog->result() != QDialog::Accepted) {
            return nullptr;
        }
        const FolderModel::Node* node = model->NodeOf(tree->currentIndex());
        if (node == nullptr || !Confirmable(*node)) {
            return nullptr;
        }
        if (bi_.pszDisplayName != nullptr) {
            *bi_.pszDisplayName = node->Item.Name;
        }
        bi_.iImage = node->Item.Image;
        return model->IdOf(node);
    }

    bool Confirmable(const FolderModel::Node& node) const {
        if ((bi_.ulFlags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER)) != 0) {
            return false;
        }
        if ((bi_.ulFlags & (BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS)) != 0) {
            return node.Item.Kind == TShellItemKind::Folder;
        }
        return true;
    }

    void Highlighted(const QModelIndex& current) {
        const FolderModel::Node* node = model->NodeOf(current);
        if (node == nullptr) {
            return;
        }
        ok->setEnabled(Confirmable(*node));
        // The identifier lives for the call only, as the callback is told.
        const TItemIDListPtr id = model->IdOf(node);
        Notify(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(id.get()));
    }

    void Notify(unsigned message, LPARAM value) {
        if (bi_.lpfn == nullptr) {
            return;
        }
        const auto call = [&] { bi_.lpfn(&self_, message, value, bi_.lParam); };
        if (Application != nullptr) {
            Application->Guard(nullptr, call);
            return;
        }
        // Without an application there is no error box; nothing may cross Qt's loop.
        try {
            call();
        } catch (const std::exception&) {
        }
    }

    TBrowseDialog& self_;
    BROWSEINFO& bi_;
    // Declared before the dialog, so the view goes before its model.
    std::unique_ptr<FolderModel> model;
    std::unique_ptr<QDialog> dialog;
    QLabel* title = nullptr;
    QTreeView* tree = nullptr;
    QLabel* status = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QString statusText;
};

TBrowseDialog::TBrowseDialog(BROWSEINFO& bi) : impl_(std::make_unique<Impl>(*this, bi)) {
    OpenDialogs().push_back(this);
    if (Application != nullptr) {
        Application->RegisterTarget(this);
    }
}

TBrowseDialog::~TBrowseDialog() {
    if (Application != nullptr) {
        Application->UnregisterTarget(this);
    }
    auto& open = OpenDialogs();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void TBrowseDialog::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case BFFM_SETSTATUSTEXTA: {
        const auto* text = reinterpret_cast<const char*>(Message.LParam);
        impl_->statusText = text == nullptr ? QString() : QString::fromUtf8(text);
        if (impl_->status != nullptr) {
            impl_->status->setText(impl_->statusText);
        }
        break;
    }
    case BFFM_ENABLEOK:
        impl_->ok->setEnabled(Message.LParam != 0);
        break;
    default:
        break;
    }
    Message.Result = 0;
}

QWidget* TBrowseDialog::Widget() const {
    return impl_->dialog.get();
}
const QString& TBrowseDialog::StatusText() const noexcept {
    return impl_->statusText;
}
bool TBrowseDialog::HasStatusArea() const {
    return impl_->status != nullptr;
}

PItemIDList SHBrowseForFolder(BROWSEINFO* bi) {
    if (bi == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    bi->iImage = 0;
    TBrowseDialog dialog(*bi);
    return dialog.impl_->Run().release();
}

// --- Window placement -------------------------------------------------------------------

namespace {

QWidget* WindowOf(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    for (TBrowseDialog* d : OpenDialogs()) {
        if (d == hwnd) {
            return d->Widget();
        }
    }
    if (Application != nullptr && !Application->IsTarget(hwnd)) {
        return nullptr;
    }
    if (auto* control = dynamic_cast<TControl*>(hwnd); control != nullptr && control->Widget()) {
        return control->Widget()->window();
    }
    return nullptr;
}

} // namespace

HWND GetForegroundWindow() {
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr) {
        return nullptr;
    }
    for (TBrowseDialog* d : OpenDialogs()) {
        if (d->Widget() == active) {
            return d;
        }
    }
    if (auto* target = dynamic_cast<TMessageTarget*>(TControl::FromWidget(active))) {
        return target;
    }
    return nullptr;
}

bool GetWindowRect(HWND hwnd, TRect* rect) {
    QWidget* window = WindowOf(hwnd);
    if (window == nullptr || rect == nullptr) {
        return false;
    }
    const QRect r = window->frameGeometry();
    *rect = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return true;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags) {
    (void)insertAfter;
    QWidget* window = WindowOf(hwnd);
    if (window == nullptr) {
        return false;
    }
    if ((flags & SWP_NOMOVE) == 0) {
        window->move(x, y);
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // The size given is the outer one; the widget's own size leaves the frame out.
        const QSize frame = window->frameGeometry().size() - window->size();
        window->resize(std::max(0, cx - frame.width()), std::max(0, cy - frame.height()));
    }
    if ((flags & SWP_NOZORDER) == 0) {
        window->raise();
    }
    if ((flags & SWP_NOACTIVATE) == 0) {
        window->activateWindow();
    }
    return true;
}

} // namespace vcl
