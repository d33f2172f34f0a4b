// The login of the run: whether the operator has given the administrator's password. The run owns it and
// lends it to the window's login dialog, which sets it; nothing else in the program keeps it.
#pragma once

namespace core {

struct Login {
    // True once the login dialog has been accepted. The run clears it when it starts and after every error,
    // so that each attempt asks for the password again; within one run the second registry opening finds it
    // set and does not ask again.
    bool GirisTamam = false;
};

}  // namespace core
