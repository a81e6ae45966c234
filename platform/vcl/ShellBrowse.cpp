#include "platform/vcl/ShellBrowse.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/FolderModel.h"
#include "platform/vcl/Windows.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcl {

class TBrowseDialog::Impl {
public:
    Impl(TBrowseDialog& self, BROWSEINFO& bi) : self_(self), bi_(bi) {
        TShellLocation root = DesktopLocation();
        if (bi.pidlRoot != nullptr) {
            root = {bi.pidlRoot->Kind, bi.pidlRoot->Path, bi.pidlRoot->DisplayName,
                    bi.pidlRoot->Image};
        }
        model = std::make_unique<TFolderModel>(std::move(root));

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
        const TFolderModel::TNode* node = model->NodeOf(tree->currentIndex());
        if (node == nullptr || !Confirmable(*node)) {
            return nullptr;
        }
        if (bi_.pszDisplayName != nullptr) {
            *bi_.pszDisplayName = node->Item.Name;
        }
        bi_.iImage = node->Item.Image;
        return model->IdOf(node);
    }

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
    std::unique_ptr<TFolderModel> model;
    std::unique_ptr<QDialog> dialog;
    QLabel* title = nullptr;
    QTreeView* tree = nullptr;
    QLabel* status = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QString statusText;
};

TBrowseDialog::TBrowseDialog(BROWSEINFO& bi) : impl_(std::make_unique<Impl>(*this, bi)) {
    RegisterWindow(this, impl_->dialog.get());
    if (Application != nullptr) {
        Application->RegisterTarget(this);
    }
}

TBrowseDialog::~TBrowseDialog() {
    if (Application != nullptr) {
        Application->UnregisterTarget(this);
    }
    UnregisterWindow(this);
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

} // namespace vcl
