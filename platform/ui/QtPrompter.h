#pragma once
#include "platform/ui/Prompter.h"

namespace ui {

// The boxes of Qt Widgets, modal to the active window, with Portuguese buttons.
class QtPrompter : public Prompter {
public:
    Reply ask(const Prompt& prompt) override;
};

}  // namespace ui
