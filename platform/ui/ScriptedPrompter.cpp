/*
 * Plays a script of expected boxes against those the program really asks for. The expect calls
 * queue steps and return the object for chaining; ask records each box, compares it with the first
 * step, and either runs that step's responder or reports the mismatch and gives a default answer.
 * verify reports what is left over.
 */
#include "platform/ui/ScriptedPrompter.h"

namespace ui {

QString describe(const Prompt& p) {
    QString s = QString::fromLatin1(kindName(p.kind)) + QStringLiteral(" box \"") + p.text + QLatin1Char('"');
    if (!p.caption.isEmpty()) s += QStringLiteral(" titled \"") + p.caption + QLatin1Char('"');
    return s;
}

ScriptedPrompter::ScriptedPrompter(Failure failure) : failure_(std::move(failure)) {}

ScriptedPrompter& ScriptedPrompter::expect(PromptKind kind, const QString& text, Reply reply) {
    return expectWith(kind, text, [reply](const Prompt&) { return reply; });
}

ScriptedPrompter& ScriptedPrompter::expectContaining(PromptKind kind, const QString& part, Reply reply) {
    script_.append(Step{kind, part, true, [reply](const Prompt&) { return reply; }});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::expectWith(PromptKind kind, const QString& text, Responder responder) {
    script_.append(Step{kind, text, false, std::move(responder)});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::expectMessage(const QString& text) {
    return expect(PromptKind::Message, text);
}

ScriptedPrompter& ScriptedPrompter::expectQuestion(const QString& text, bool yes) {
    return expect(PromptKind::Question, text, Reply{yes ? Answer::Yes : Answer::No, QString()});
}

ScriptedPrompter& ScriptedPrompter::expectInput(const QString& prompt, const QString& value) {
    return expect(PromptKind::Input, prompt, Reply{Answer::Ok, value});
}

ScriptedPrompter& ScriptedPrompter::expectInputCancelled(const QString& prompt) {
    return expect(PromptKind::Input, prompt, Reply{Answer::Cancel, QString()});
}

bool ScriptedPrompter::matches(const Step& s, const Prompt& p) const {
    if (s.kind != p.kind) return false;
    // An empty text accepts any box of the right kind, whether the step asks for equality or for a
    // part.
    if (s.text.isEmpty()) return true;
    return s.containing ? p.text.contains(s.text) : p.text == s.text;
}

Reply ScriptedPrompter::ask(const Prompt& p) {
    seen_.append(p);
    if (script_.isEmpty() || !matches(script_.first(), p)) {
        QString msg = QStringLiteral("unexpected ") + describe(p);
        if (!script_.isEmpty()) {
            const Step& s = script_.first();
            msg += QStringLiteral("; expected ") + QString::fromLatin1(kindName(s.kind)) + QStringLiteral(" box \"") +
                   s.text + QLatin1Char('"');
        }
        // A step that did not match stays first in the script, so it can still meet a later box or
        // be reported by verify.
        failure_(msg);
        switch (p.kind) {
        case PromptKind::Question: return Reply{Answer::No, QString()};
        case PromptKind::Input: return Reply{Answer::Cancel, QString()};
        default: return Reply{Answer::Ok, QString()};
        }
    }
    // Taken off before the responder runs: a box opened by the responder meets the next step and
    // not this one again.
    Step s = script_.takeFirst();
    return s.responder(p);
}

void ScriptedPrompter::verify() {
    for (const Step& s : script_)
        failure_(QStringLiteral("expected ") + QString::fromLatin1(kindName(s.kind)) + QStringLiteral(" box \"") +
                 s.text + QStringLiteral("\" never appeared"));
    // Emptied so that a second call does not report the same boxes again.
    script_.clear();
}

}  // namespace ui
