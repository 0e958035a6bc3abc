/*
 * Keeps one registered LoginState pointer in a function-local static, null until setMainState
 * stores one.
 */
#include "settings/LoginState.h"

namespace settings {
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

} // namespace settings
