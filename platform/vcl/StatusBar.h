// The status bar: a strip along the bottom of a window that shows either a row of panels,
// each with its own text, or one simple text across the whole bar.
#pragma once

#include "platform/vcl/Controls.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

namespace vcl {

class TStatusBar;
class TStatusPanels;

// One panel of a status bar. Panels belong to their bar's Panels collection.
class TStatusPanel {
public:
    TStatusPanel(const TStatusPanel&) = delete;
    TStatusPanel& operator=(const TStatusPanel&) = delete;

    // Setting the text the panel already holds does nothing, not even a repaint.
    const QString& Text() const noexcept { return text_; }
    void SetText(const QString& value);
    // Pixels; the last panel stretches to the bar's right edge whatever its width.
    int Width() const noexcept { return width_; }
    void SetWidth(int value);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment value);

    int Index() const;

private:
    friend class TStatusPanels;
    explicit TStatusPanel(TStatusPanels& owner) : owner_(owner) {}

    TStatusPanels& owner_;
    QString text_;
    int width_ = 50;
    TAlignment alignment_ = TAlignment::taLeftJustify;
};

class TStatusPanels {
public:
    explicit TStatusPanels(TStatusBar& bar) : bar_(bar) {}
    TStatusPanels(const TStatusPanels&) = delete;
    TStatusPanels& operator=(const TStatusPanels&) = delete;

    int Count() const noexcept { return static_cast<int>(items_.size()); }
    // Throws vcl::Exception for an index out of range.
    TStatusPanel* Items(int index) const;
    TStatusPanel* operator[](int index) const { return Items(index); }
    // A new panel: Width 50, empty Text, after the others.
    TStatusPanel* Add();
    void Delete(int index);
    void Clear();

    TStatusBar& Bar() const noexcept { return bar_; }

private:
    friend class TStatusPanel;
    TStatusBar& bar_;
    std::vector<std::unique_ptr<TStatusPanel>> items_;
};

// Aligned to the bottom of its parent, 19 pixels high at 96 dpi, in the button-face
// colour, with a size grip in its right corner while its form is not maximised.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;

    TStatusPanels& Panels() noexcept { return panels_; }
    const TStatusPanels& Panels() const noexcept { return panels_; }

    // True shows SimpleText across the bar instead of the panels.
    bool SimplePanel() const noexcept { return simplePanel_; }
    void SetSimplePanel(bool value);
    const QString& SimpleText() const noexcept { return simpleText_; }
    void SetSimpleText(const QString& value);

    bool SizeGrip() const noexcept { return sizeGrip_; }
    void SetSizeGrip(bool value);

    // Where panel `index` is painted, in the bar's coordinates: panels follow each other
    // from the left edge at their widths, and the last one ends at the bar's right edge.
    // A panel of zero or negative width has an empty rectangle.
    QRect PanelRect(int index) const;

    // Raised from Resize.
    TNotifyEvent OnResize;

protected:
    // The bar's window changed size. Not called while the bar or its owner is loading.
    virtual void Resize();

private:
    friend class TStatusPanel;
    friend class TStatusPanels;
    friend class StatusBarWidget;
    friend class StatusBarAccessible;

    void PanelTextChanged(int index);
    void PanelsChanged();
    void WidgetResized();
    void PlaceSizeGrip();

    TStatusPanels panels_;
    bool simplePanel_ = false;
    QString simpleText_;
    bool sizeGrip_ = true;
    QPointer<QWidget> grip_; // a child of the bar's widget
    // Shows and hides the grip as the bar's window is maximised and restored.
    std::unique_ptr<QObject> gripWatcher_;
    QPointer<QWidget> watchedWindow_;
};

} // namespace vcl
