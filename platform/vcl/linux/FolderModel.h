// The browse dialog's folder tree: a lazy model over the shell's namespace.
#pragma once

#include "platform/vcl/ShellItems.h"

#include <QAbstractItemModel>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vcl {

// A tree with one top item, the root. A folder's subfolders are read on a worker thread
// when the view first asks for them, so a huge folder never holds up the dialog; until
// then the folder is assumed to have some. Hidden folders are left out; the rest are in
// natural order ("d2" before "d10"). A worker that finishes after the model is gone
// delivers nothing.
class TFolderModel : public QAbstractItemModel {
public:
    enum class TState { Unread, Reading, Read };
    struct TNode {
        TNode* Parent = nullptr;
        int Row = 0;
        TShellLocation Item;
        TState State = TState::Unread;
        std::vector<std::unique_ptr<TNode>> Children;
    };

    explicit TFolderModel(TShellLocation root);
    ~TFolderModel() override;

    // The node behind an index of this model; nullptr for the invalid index.
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex RootIndex() const;
    // A new identifier of the node's item, owned by the caller; nullptr for none.
    TItemIDListPtr IdOf(const TNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The one column is "Folder", for assistive technology: the tree hides its header.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What a worker posts its result through; it outlives the model while workers run.
    struct TChannel {
        std::mutex Mutex;
        TFolderModel* Model = nullptr;
    };

    void ReadInBackground(TNode* node);
    void Deliver(quint64 job, std::vector<TShellLocation> items);
    void Insert(TNode* node, std::vector<TShellLocation> items);

    std::unique_ptr<TNode> root_;
    std::shared_ptr<TChannel> channel_;
    std::map<quint64, TNode*> pending_;
    quint64 lastJob_ = 0;
};

} // namespace vcl
