#pragma once
#include <QString>
#include <exception>
#include <functional>

// Every message box, confirmation and input box of the screens goes through the prompter of
// the process, so that tests can answer them from a script. The kinds follow the boxes the
// screens use: the plain message (ShowMessage), the information, warning and error boxes with
// one OK button, the Yes/No question, and the input box with its prompt and text.
namespace ui {

enum class PromptKind { Message, Information, Warning, Error, Question, Input };

// One box as the screen asks for it.
struct Prompt {
    PromptKind kind = PromptKind::Message;
    QString caption;
    QString text;   // the message, or the input box's prompt
    QString value;  // the input box's text at start
    // The text at start is to be typed on (a text asked again): the cursor after it and
    // nothing selected, rather than the whole text selected to be typed over.
    bool typeOn = false;
    bool defaultNo = false;  // a question whose default button (Enter) is No
};

enum class Answer { Ok, Cancel, Yes, No };

struct Reply {
    Answer answer = Answer::Ok;
    QString value;  // the input box's text when accepted
};

const char* kindName(PromptKind kind);

class Prompter {
public:
    virtual ~Prompter();
    virtual Reply ask(const Prompt& prompt) = 0;
};

// The prompter of the process: the Qt boxes unless one was installed.
Prompter& prompter();
// Installs a prompter (not owned); nullptr restores the Qt boxes.
void setPrompter(Prompter* p);

// The boxes by kind, through prompter().
void showMessage(const QString& text);
void information(const QString& text, const QString& caption = QString());
void warning(const QString& text, const QString& caption = QString());
void error(const QString& text, const QString& caption = QString());
// true for Yes.
bool confirm(const QString& text, const QString& caption = QString());
// The same for a question where Yes does something that cannot be undone: No is the default.
bool confirmDefaultNo(const QString& text, const QString& caption = QString());
// Like InputQuery: `value` holds the text at start and, when accepted, the text typed.
// With typeOn, what is typed goes after the text at start instead of replacing it.
bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool typeOn = false);
// Like InputBox: the text typed, or `def` when cancelled.
QString inputBox(const QString& caption, const QString& prompt, const QString& def);

// The message of a failure: ours, or the text of a library's.
QString exceptionMessage(const std::exception& e);

// The window library's default handling of a failure that an action leaves unhandled: an
// error box with the failure's message; the screen stays usable.
void showException(const std::exception& e);
// Runs an action of a screen; a failure it raises ends the action with showException.
void guarded(const std::function<void()>& action);

}  // namespace ui
