/*
 * SetUp gives each test a new host without a parent, at the constructor's size; the show calls
 * then wait for the window system and record a fatal failure on a timeout.
 */
#include "tests/support/ControlHost.h"

#include <QTest>
#include <QWidget>

namespace test {

void TControlHostTest::SetUp() {
    if (vcl::Application == nullptr) {
        app_ = std::make_unique<vcl::TApplication>();
    }
    host_ = std::make_unique<vcl::TWinControl>(nullptr, new QWidget);
    host_->SetBounds(0, 0, hostSize_.width(), hostSize_.height());
}

void TControlHostTest::ShowHost() {
    host_->Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_->Widget()));
}

void TControlHostTest::ShowHostActive() {
    host_->Widget()->show();
    host_->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_->Widget()));
}

} // namespace test
