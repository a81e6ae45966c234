// A fixture for control tests: the application object (made when no test has one yet) and
// a bare container widget the controls are placed on.
#pragma once

#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"

#include <QSize>
#include <gtest/gtest.h>
#include <memory>

namespace test {

class TControlHostTest : public ::testing::Test {
protected:
    explicit TControlHostTest(QSize hostSize = {300, 200}) : hostSize_(hostSize) {}
    void SetUp() override;
    void TearDown() override { host_.reset(); }

    // A control of class C owned by and placed on the host.
    template <class C> C* Add() {
        auto* c = new C(host_.get());
        c->SetParent(host_.get());
        return c;
    }
    template <class C> C* Add(int left, int top) {
        C* c = Add<C>();
        c->SetLeft(left);
        c->SetTop(top);
        return c;
    }
    // Shows the host and waits until it is on the screen (or also active).
    void ShowHost();
    void ShowHostActive();

    std::unique_ptr<vcl::TApplication> app_;
    std::unique_ptr<vcl::TWinControl> host_;

private:
    QSize hostSize_;
};

} // namespace test
