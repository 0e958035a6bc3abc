/*
 * A single process-wide LoginState pointer, null until setMainState stores one, is held in a
 * function-local static.
 */
#include "shell/common/LoginState.h"

namespace shell {
namespace {

LoginState*& registered()
{
    static LoginState* state = nullptr;
    return state;
}

} // namespace

LoginState* mainState()
{
    return registered();
}

void setMainState(LoginState* state)
{
    registered() = state;
}

} // namespace shell
