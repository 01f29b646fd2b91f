#pragma once
// For test binaries only (needs GoogleTest): a scripted prompter that is the process's
// prompter while it lives and fails the running test on any box it does not expect, and
// on any expected box that has not appeared when it goes.
#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace ui {

class TestPrompter : public ScriptedPrompter {
public:
    TestPrompter()
        : ScriptedPrompter([](const QString& m) { ADD_FAILURE() << m.toStdString(); }) {
        setPrompter(this);
    }
    ~TestPrompter() override {
        verify();
        setPrompter(nullptr);
    }
    TestPrompter(const TestPrompter&) = delete;
    TestPrompter& operator=(const TestPrompter&) = delete;
};

}  // namespace ui
