#include "UserEnvironment.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace KVSupport::UserEnvironment {

namespace {

// A variable set for the program: the user's value before (none where the
// user had none) and the program's.
struct Variable
{
    std::optional<QByteArray> user;
    QByteArray own;
};

struct Saved
{
    QMutex mutex;
    QHash<QByteArray, Variable> variables;
};

Saved &saved()
{
    static Saved state;
    return state;
}

std::optional<QByteArray> current(const QByteArray &name)
{
    return qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData())) : std::nullopt;
}

} // namespace

void setForThisProgram(const char *name, const QByteArray &value)
{
    Saved &state = saved();
    const QMutexLocker lock(&state.mutex);
    const auto known = state.variables.constFind(name);
    // A value that is not the program's (any more) is the user's.
    const std::optional<QByteArray> now = current(name);
    const std::optional<QByteArray> user = known != state.variables.cend() && now == known->own ? known->user : now;
    state.variables.insert(name, Variable{.user = user, .own = value});
    qputenv(name, value);
}

QProcessEnvironment forChildren()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Saved &state = saved();
    const QMutexLocker lock(&state.mutex);
    for (auto it = state.variables.cbegin(); it != state.variables.cend(); ++it) {
        if (current(it.key()) != it->own)
            continue; // changed since, by whoever: as it stands
        const QString name = QString::fromLocal8Bit(it.key());
        if (it->user)
            environment.insert(name, QString::fromLocal8Bit(*it->user));
        else
            environment.remove(name);
    }
    return environment;
}

} // namespace KVSupport::UserEnvironment
