#pragma once
#include "platform/ui/Prompter.h"

#include <QList>
#include <functional>

namespace ui {

// Answers the boxes of a test from a script, in order. A box the script does not expect next
// (another kind, another text, or none left) is reported through the failure callback and
// answered No/Cancel/OK; expected boxes that never came are reported by verify().
class ScriptedPrompter : public Prompter {
public:
    using Failure = std::function<void(const QString& message)>;
    using Responder = std::function<Reply(const Prompt& prompt)>;

    explicit ScriptedPrompter(Failure failure);

    // Expects a box of `kind` whose text equals `text` (an empty `text` accepts any).
    ScriptedPrompter& expect(PromptKind kind, const QString& text, Reply reply = Reply());
    // The same, with the text only required to contain `part`.
    ScriptedPrompter& expectContaining(PromptKind kind, const QString& part, Reply reply = Reply());
    // The same, answered by a function that sees the box (for example an input box's text).
    ScriptedPrompter& expectWith(PromptKind kind, const QString& text, Responder responder);

    ScriptedPrompter& expectMessage(const QString& text);
    ScriptedPrompter& expectQuestion(const QString& text, bool yes);
    // An input box with the prompt `prompt`, accepted with `value`.
    ScriptedPrompter& expectInput(const QString& prompt, const QString& value);
    ScriptedPrompter& expectInputCancelled(const QString& prompt);

    Reply ask(const Prompt& prompt) override;

    // Every box asked so far, expected or not.
    const QList<Prompt>& seen() const { return seen_; }
    int pending() const { return int(script_.size()); }
    // Reports each expected box that has not appeared and forgets them.
    void verify();

private:
    struct Step {
        PromptKind kind;
        QString text;
        bool containing = false;
        Responder responder;
    };
    bool matches(const Step& s, const Prompt& p) const;

    Failure failure_;
    QList<Step> script_;
    QList<Prompt> seen_;
};

QString describe(const Prompt& p);

}  // namespace ui
