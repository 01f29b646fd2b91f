/*
 * Sends every box of the screens through one replaceable prompter. The helpers fill in a Prompt,
 * hand it to the prompter in force and reduce its Reply to a plain result. Failures caught by
 * guarded take the same path, as error boxes.
 */
#include "platform/ui/Prompter.h"

#include "platform/Exception.h"
#include "platform/ui/QtPrompter.h"

namespace ui {

Prompter::~Prompter() = default;

const char* kindName(PromptKind kind) {
    switch (kind) {
    case PromptKind::Message: return "message";
    case PromptKind::Information: return "information";
    case PromptKind::Warning: return "warning";
    case PromptKind::Error: return "error";
    case PromptKind::Question: return "question";
    case PromptKind::Input: return "input";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

namespace {
// Not owned: whoever installs a prompter must keep it alive until another, or nullptr, replaces
// it.
Prompter* installed = nullptr;

Reply askKind(PromptKind kind, const QString& text, const QString& caption, bool defaultNo = false) {
    Prompt p;
    p.kind = kind;
    p.caption = caption;
    p.text = text;
    p.defaultNo = defaultNo;
    return prompter().ask(p);
}
}

Prompter& prompter() {
    if (installed) return *installed;
    // Built on the first call that finds nothing installed, so a process that installs its own
    // beforehand does not create it.
    static QtPrompter qt;
    return qt;
}

void setPrompter(Prompter* p) { installed = p; }

void showMessage(const QString& text) { askKind(PromptKind::Message, text, QString()); }
void information(const QString& text, const QString& caption) { askKind(PromptKind::Information, text, caption); }
void warning(const QString& text, const QString& caption) { askKind(PromptKind::Warning, text, caption); }
void error(const QString& text, const QString& caption) { askKind(PromptKind::Error, text, caption); }

bool confirm(const QString& text, const QString& caption) {
    // Any answer but Yes counts as a refusal.
    return askKind(PromptKind::Question, text, caption).answer == Answer::Yes;
}

bool confirmDefaultNo(const QString& text, const QString& caption) {
    return askKind(PromptKind::Question, text, caption, true).answer == Answer::Yes;
}

bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool typeOn) {
    Prompt p;
    p.kind = PromptKind::Input;
    p.caption = caption;
    p.text = prompt;
    p.value = value;
    p.typeOn = typeOn;
    Reply r = prompter().ask(p);
    // A cancelled box leaves the caller's value untouched.
    if (r.answer != Answer::Ok) return false;
    value = r.value;
    return true;
}

QString inputBox(const QString& caption, const QString& prompt, const QString& def) {
    QString value = def;
    // Accepting an emptied box returns the empty text; def comes back only on cancel.
    return inputQuery(caption, prompt, value) ? value : def;
}

QString exceptionMessage(const std::exception& e) {
    // Our own exceptions carry their message as a QString; the text of others is read as UTF-8.
    if (auto* own = dynamic_cast<const Exception*>(&e)) return own->message();
    return QString::fromUtf8(e.what());
}

void showException(const std::exception& e) { error(exceptionMessage(e)); }

void guarded(const std::function<void()>& action) {
    // Only failures derived from std::exception end here; anything else thrown passes on to the
    // caller.
    try {
        action();
    } catch (const std::exception& e) {
        showException(e);
    }
}

}  // namespace ui
