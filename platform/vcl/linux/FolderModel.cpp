/*
 * Supplies a tree of shell locations to Qt views, reading each node's children only when fetchMore
 * asks for them. Desktop and volume nodes are filled at once; a folder is listed on a pool thread,
 * and its result returns as a queued call to Deliver, which finds the node by job number and
 * passes the items to Insert. A node goes from Unread through Reading to Read, so it is filled
 * once. Workers share only the channel with the model, and its mutex guards the pointer that the
 * destructor clears.
 */
#include "platform/vcl/linux/FolderModel.h"

#include "platform/os/LocalFileSystem.h"

#include <QCollator>
#include <QFile>
#include <QIcon>
#include <QThreadPool>
#include <algorithm>

namespace vcl {

namespace {

// The text a name sorts by: every run of digits widened with leading zeros, so that the
// collation puts numbers in numeric order ("d2" before "d10") in every locale.
QString NaturalSortText(const QString& name) {
    // Shorter runs of digits are padded to 20 places: "d2" gets 19 zeros before the 2 and "d10"
    // gets 18 before the 10, so plain text comparison sees 02 before 10. Longer runs stay as they
    // are.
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

// The subfolders of one folder, sorted for display; hidden ones are left out.
std::vector<TShellLocation> ListSubfolders(const std::string& path) {
    std::vector<TShellLocation> listing;
    const auto folder = os::TLocalFolder::Open(path);
    os::TFolderEntries entries;
    // A folder that cannot be opened or read gives an empty list, which the tree shows just like a
    // folder without subfolders.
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
        // Only the display text is decoded. The path is built from the raw bytes, because decoding
        // a name that is not valid text may not be reversible.
        QString display = QFile::decodeName(
            QByteArray(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())));
        QCollatorSortKey key = collator.sortKey(NaturalSortText(display));
        items.push_back({std::string(entry.Name), std::move(display), std::move(key)});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const int c = a.Key.compare(b.Key);
        // Names can tie in the collation, as "d2" and "d02" do after padding; comparing the bytes
        // then keeps their order fixed.
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    // The root already ends in a slash: "/" gives "/usr", while "/home" gives "/home/" before the
    // name.
    const std::string prefix = path == "/" ? "/" : path + "/";
    listing.reserve(items.size());
    for (Item& item : items) {
        listing.push_back(
            {TShellItemKind::Folder, prefix + item.Name, std::move(item.Display), siFolder});
    }
    return listing;
}

} // namespace

TFolderModel::TFolderModel(TShellLocation root) : channel_(std::make_shared<TChannel>()) {
    root_ = std::make_unique<TNode>();
    root_->Item = std::move(root);
    channel_->Model = this;
}

TFolderModel::~TFolderModel() {
    // From here on a worker that finishes posts nothing; a result already posted is
    // dropped with this object's pending events.
    std::lock_guard lock(channel_->Mutex);
    // The mutex makes this wait for a worker that is just posting its result, so no worker can use
    // the model after it is gone. The channel itself lives on in the workers' shared pointers.
    channel_->Model = nullptr;
}

TFolderModel::TNode* TFolderModel::NodeOf(const QModelIndex& index) const {
    // Each valid index carries its node's address. Nodes are held by unique_ptr, so they stay in
    // place when a Children vector grows.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

// The root is a visible row of its own, the single child of the invalid index; its children start
// one level below.
QModelIndex TFolderModel::RootIndex() const {
    return createIndex(0, 0, root_.get());
}

TItemIDListPtr TFolderModel::IdOf(const TNode* node) const {
    if (node == nullptr) {
        return nullptr;
    }
    return TItemIDListPtr(
        ILCreate(node->Item.Kind, node->Item.Path, node->Item.Name, node->Item.Image));
}

QModelIndex TFolderModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row == 0 ? RootIndex() : QModelIndex();
    }
    const TNode* p = NodeOf(parent);
    if (p == nullptr || row >= static_cast<int>(p->Children.size())) {
        return {};
    }
    return createIndex(row, 0, p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TFolderModel::parent(const QModelIndex& child) const {
    const TNode* node = NodeOf(child);
    if (node == nullptr || node->Parent == nullptr) {
        return {};
    }
    return createIndex(node->Parent->Row, 0, node->Parent);
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return 1;
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(NodeOf(parent)->Children.size());
}

int TFolderModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
        return QStringLiteral("Folder");
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

bool TFolderModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return true;
    }
    const TNode* node = NodeOf(parent);
    // An unread node claims to have children so that a view offers to expand it; once it is read,
    // the answer is exact.
    return node->State != TState::Read || !node->Children.empty();
}

bool TFolderModel::canFetchMore(const QModelIndex& parent) const {
    const TNode* node = NodeOf(parent);
    // A node in Reading answers false, so a view that asks again does not start a second listing.
    return node != nullptr && node->State == TState::Unread;
}

void TFolderModel::fetchMore(const QModelIndex& parent) {
    TNode* node = NodeOf(parent);
    if (node == nullptr || node->State != TState::Unread) {
        return;
    }
    switch (node->Item.Kind) {
    case TShellItemKind::Desktop:
        // The state changes before Insert emits signals, so a receiver that calls fetchMore for
        // this node again finds nothing to do.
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

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
    const TNode* node = NodeOf(index);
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

Qt::ItemFlags TFolderModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TFolderModel::ReadInBackground(TNode* node) {
    node->State = TState::Reading;
    const quint64 job = ++lastJob_;
    // The worker gets the job number, not the node; the map from job to node stays with the model.
    pending_[job] = node;
    std::shared_ptr<TChannel> channel = channel_;
    std::string path = node->Item.Path;
    QThreadPool::globalInstance()->start([channel, job, path = std::move(path)] {
        // The slow listing happens before the lock is taken, so the destructor never waits for the
        // disk.
        auto listing = std::make_shared<std::vector<TShellLocation>>(ListSubfolders(path));
        std::lock_guard lock(channel->Mutex);
        if (TFolderModel* model = channel->Model) {
            // Posted while the mutex is held, so the model still exists; the queued call then runs
            // Deliver in the model's own thread.
            QMetaObject::invokeMethod(
                model, [model, job, listing] { model->Deliver(job, std::move(*listing)); },
                Qt::QueuedConnection);
        }
    });
}

void TFolderModel::Deliver(quint64 job, std::vector<TShellLocation> items) {
    const auto it = pending_.find(job);
    if (it == pending_.end()) {
        return;
    }
    TNode* node = it->second;
    // The entry goes before Insert, whose signals may lead to fetchMore and new entries in the
    // map.
    pending_.erase(it);
    Insert(node, std::move(items));
}

void TFolderModel::Insert(TNode* node, std::vector<TShellLocation> items) {
    const QModelIndex parentIndex = createIndex(node->Row, 0, node);
    if (items.empty()) {
        node->State = TState::Read;
        // The expand mark goes: the folder turned out to have no subfolders.
        emit dataChanged(parentIndex, parentIndex);
        return;
    }
    // The last row is inclusive: three items announce rows 0 to 2. Starting at 0 relies on the
    // node having no children yet.
    beginInsertRows(parentIndex, 0, static_cast<int>(items.size()) - 1);
    node->Children.reserve(items.size());
    for (TShellLocation& item : items) {
        auto child = std::make_unique<TNode>();
        child->Parent = node;
        // The size before the push is the child's own position, which parent() later uses to build
        // an index.
        child->Row = static_cast<int>(node->Children.size());
        child->Item = std::move(item);
        node->Children.push_back(std::move(child));
    }
    // Set before endInsertRows, so views that react to the new rows already see the node as read.
    node->State = TState::Read;
    endInsertRows();
}

} // namespace vcl
