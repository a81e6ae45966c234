/*
 * Runs the modal folder picker behind SHBrowseForFolder. Impl builds a form around a tree over
 * TFolderModel, and Run spins a nested event loop until Finish ends it, then turns the tree's
 * current row into a new identifier. A change of the current row reaches Highlighted, which sets
 * the OK button and then informs the caller's callback, so the callback can still change the
 * button through EnableOk. The caller's BROWSEINFO is held by reference for the whole run: its
 * flags decide what may be confirmed, and the results are written back into it.
 */
#include "platform/vcl/ShellBrowse.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Windows.h"
#include "platform/vcl/linux/FolderModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace vcl {

class TBrowseDialog::Impl {
public:
    Impl(TBrowseDialog& self, BROWSEINFO& bi) : self_(self), bi_(bi) {
        TShellLocation root = DesktopLocation();
        // Without a pidlRoot the tree starts at the desktop; with one, that item becomes the
        // single top row.
        if (bi.pidlRoot != nullptr) {
            root = {bi.pidlRoot->Kind, bi.pidlRoot->Path, bi.pidlRoot->DisplayName,
                    bi.pidlRoot->Image};
        }
        model = std::make_unique<TFolderModel>(std::move(root));

        // A form of the window layer, so the picker bears the classic frame and caption.
        form = std::make_unique<TForm>(nullptr);
        form->Create();
        form->SetName(QStringLiteral("BrowseForFolder"));
        form->SetCaption(QStringLiteral("Browse for Folder"));
        form->SetBorderStyle(bsDialog);
        form->SetBorderIcons({biSystemMenu});
        // Closing the window by its frame counts as Cancel.
        form->OnClose = [this](TObject*, TCloseAction&) { Finish(false); };
        QWidget* client = form->ClientWidget();
        auto* layout = new QVBoxLayout(client);

        title = new QLabel(bi.lpszTitle, client);
        title->setObjectName(QStringLiteral("Title"));
        title->setWordWrap(true);
        title->setVisible(!bi.lpszTitle.isEmpty());
        layout->addWidget(title);

        tree = new QTreeView(client);
        tree->setObjectName(QStringLiteral("FolderTree"));
        tree->setAccessibleName(QStringLiteral("Folders"));
        tree->setHeaderHidden(true);
        tree->setUniformRowHeights(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setModel(model.get());
        layout->addWidget(tree, 1);

        if ((bi.ulFlags & BIF_STATUSTEXT) != 0) {
            status = new QLabel(client);
            status->setObjectName(QStringLiteral("StatusText"));
            status->setTextFormat(Qt::PlainText);
            layout->addWidget(status);
        }

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        ok = MakeButton(QStringLiteral("OK"), [this] { Finish(true); });
        ok->SetDefault(true);
        cancel = MakeButton(QStringLiteral("Cancel"), [this] { Finish(false); });
        cancel->SetCancel(true);
        buttons->addWidget(ok->Widget());
        buttons->addWidget(cancel->Widget());
        layout->addLayout(buttons);

        // This has to follow setModel, which gives the view the selection model connected here.
        // The form's widget is the context object, so the connection ends with that widget.
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged,
                         form->Widget(),
                         [this](const QModelIndex& current) { Highlighted(current); });

        layout->activate();
        // The size hint grows to at least 320 by 380: a hint of 250 by 400 gives a client area of
        // 320 by 400.
        const QSize size = layout->sizeHint().expandedTo(QSize(320, 380));
        form->SetClientWidth(size.width());
        form->SetClientHeight(size.height());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(0, 0, form->Width(), form->Height());
            r.moveCenter(screen->availableGeometry().center());
            form->SetBounds(r.x(), r.y(), r.width(), r.height());
        }
    }

    // Drives the dialog to its end and returns the chosen item, or nullptr when it was cancelled
    // or the current item may not be returned. The callback gets BFFM_INITIALIZED before the root
    // is made current, so it is set up before the first BFFM_SELCHANGED arrives.
    TItemIDListPtr Run() {
        // The window exists, though hidden, when the callback first hears of it.
        form->Widget()->winId();
        Notify(BFFM_INITIALIZED, 0);
        const QModelIndex root = model->RootIndex();
        tree->setCurrentIndex(root);
        tree->expand(root);
        // Finish may already have run inside the callback or, for the second test, while the form
        // was being shown. No loop existed then for it to stop, so entering one now would wait for
        // an end that has already happened.
        if (!finished) {
            form->Show();
            tree->setFocus();
        }
        if (!finished) {
            QEventLoop loop;
            quit = [&loop] { loop.quit(); };
            Application->RunLoop(loop);
            // The function refers to the local loop, so it must be emptied before that loop goes
            // out of scope.
            quit = nullptr;
        }
        form->Hide();
        if (!accepted) {
            return nullptr;
        }
        const TFolderModel::TNode* node = model->NodeOf(tree->currentIndex());
        // Checked again because EnableOk lets the callback enable OK on an item the flags rule
        // out; accepting such an item yields nullptr.
        if (node == nullptr || !Confirmable(*node)) {
            return nullptr;
        }
        if (bi_.pszDisplayName != nullptr) {
            *bi_.pszDisplayName = node->Item.Name;
        }
        bi_.iImage = node->Item.Image;
        return model->IdOf(node);
    }

    TButton* MakeButton(const QString& name, std::function<void()> pressed) {
        auto* button = new TButton(form.get());
        button->SetName(name);
        button->SetParent(form.get());
        button->SetCaption(name);
        button->OnClick = [pressed = std::move(pressed)](TObject*) { pressed(); };
        return button;
    }

    // Takes the dialog off the screen at once and ends its loop once the current event is
    // done; the first end counts.
    void Finish(bool accept) {
        if (finished) {
            return;
        }
        // Set before the form is hidden, so a second call made during the hiding returns at once
        // and cannot alter the outcome.
        finished = true;
        accepted = accept;
        form->Hide();
        if (quit) {
            quit();
        }
    }

    // Tells whether the flags let this item be returned. Either of the computer and printer flags
    // refuses every item; a file system flag admits only the Folder kind, so "Desktop" and
    // "Computer" are refused. With none of these flags set, any item passes, even one without a
    // path.
    bool Confirmable(const TFolderModel::TNode& node) const {
        if ((bi_.ulFlags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER)) != 0) {
            return false;
        }
        if ((bi_.ulFlags & (BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS)) != 0) {
            return node.Item.Kind == TShellItemKind::Folder;
        }
        return true;
    }

    void Highlighted(const QModelIndex& current) {
        const TFolderModel::TNode* node = model->NodeOf(current);
        if (node == nullptr) {
            return;
        }
        // Done before the callback is told, so that an EnableOk call made from it has the last
        // word for this item.
        ok->SetEnabled(Confirmable(*node));
        // The identifier lives for the call only, as the callback is told.
        const TItemIDListPtr id = model->IdOf(node);
        Notify(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(id.get()));
    }

    // The callback is optional, and whatever it returns is dropped.
    void Notify(unsigned message, LPARAM value) {
        if (bi_.lpfn == nullptr) {
            return;
        }
        RunGuarded(nullptr, [&] { bi_.lpfn(&self_, message, value, bi_.lParam); });
    }

    TBrowseDialog& self_;
    BROWSEINFO& bi_;
    // Declared before the form, so the view goes before its model.
    std::unique_ptr<TFolderModel> model;
    std::unique_ptr<TForm> form;
    QLabel* title = nullptr;
    QTreeView* tree = nullptr;
    // Stays null unless BIF_STATUSTEXT was given, so each use has to test it.
    QLabel* status = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
    bool finished = false;
    bool accepted = false;
    // Holds a function only while the loop in Run exists; Finish tests it for that reason.
    std::function<void()> quit;
};

TBrowseDialog::TBrowseDialog(BROWSEINFO& bi) : impl_(std::make_unique<Impl>(*this, bi)) {
    RegisterWindow(this, impl_->form->Widget());
    Application->RegisterTarget(this);
}

// Both registrations are undone in the body, while impl_ and its form still exist.
TBrowseDialog::~TBrowseDialog() {
    Application->UnregisterTarget(this);
    UnregisterWindow(this);
}

void TBrowseDialog::ShowStatusText() {
    if (impl_->status != nullptr) {
        impl_->status->setText(statusText_);
    }
}

// Lasts until the current row next changes, when Highlighted sets the button afresh from the
// flags.
void TBrowseDialog::EnableOk(bool enabled) {
    impl_->ok->SetEnabled(enabled);
}

QWidget* TBrowseDialog::Widget() const {
    return impl_->form->Widget();
}
bool TBrowseDialog::HasStatusArea() const {
    return impl_->status != nullptr;
}

// Blocks until the dialog ends. The returned identifier passes to the caller, who must free it;
// nullptr means cancelled, not confirmable, or no widget application to show a form in.
PItemIDList SHBrowseForFolder(BROWSEINFO* bi) {
    // The dialog is a form, which needs the application object and its widgets.
    if (bi == nullptr || Application == nullptr ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    // Run writes the image only on success, so after a cancel the caller reads 0 rather than a
    // leftover value.
    bi->iImage = 0;
    TBrowseDialog dialog(*bi);
    return dialog.impl_->Run().release();
}

} // namespace vcl
