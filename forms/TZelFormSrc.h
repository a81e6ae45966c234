// The persistent form base: remembers its position, size and maximised state under a
// registry key, minimises and restores the whole program through the application
// window, puts the busy cursor back whenever the program goes idle, and carries the
// hint "Ready.".
//
// The form constructed last owns the application's message and idle hooks; a form
// gives them up when it is destroyed (if they still point at it).
#pragma once

#include "forms/TGradFormSrc.h"

#include <QString>

class TZelForm : public TGradientForm {
public:
    explicit TZelForm(vcl::TComponent* AOwner);
    // Saves the placement (a failure is swallowed), then lets the hooks go.
    ~TZelForm() override;

    // RegKey '', SavePosition False, Hint "Ready.", the gradient form's construction,
    // the inactive gradient on, the hooks taken, then the placement restored.
    void Create() override;

    bool SavePosition() const noexcept { return savePosition_; }
    void SetSavePosition(bool Value) { savePosition_ = Value; }
    bool SaveSize() const noexcept { return saveSize_; }
    void SetSaveSize(bool Value) { saveSize_ = Value; }
    // Always taken from the root key: a non-empty value gets a leading backslash.
    const QString& RegKey() const noexcept { return regKey_; }
    void SetRegKey(const QString& Value);

    // The application's message hook: SC_MINIMIZE and SC_RESTORE (compared exactly) of
    // any window minimise or restore the whole program.
    virtual void AppMessage(vcl::TMsg& Msg, bool& Handled);
    // The application's idle hook: every cursor but the app-start one goes back to normal.
    void AppIdle(vcl::TObject* Sender, bool& Done);

protected:
    // SC_MINIMIZE exactly minimises the whole program instead of the form.
    void WMSysCommand(vcl::TMessage& Message) override;

    void MinimizeApplication();

private:
    void RestorePlacement();
    void SavePlacement();
    void ReleaseHooks();

    bool savePosition_ = false;
    bool saveSize_ = false;
    QString regKey_;
    QString appTitle_;
};
