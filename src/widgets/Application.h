#pragma once

#include <QApplication>

#include <functional>

namespace widgets {

// The program's application object. A failure that no event handler caught
// is shown by the general error handler, and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs an event handler and gives a failure it let through to the general
// error handler right here, so that it never unwinds through the toolkit.
void runGuarded(const std::function<void()>& handler);

// A slot for connect() that runs the handler guarded.
template <typename Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() { runGuarded(handler); };
}

} // namespace widgets
