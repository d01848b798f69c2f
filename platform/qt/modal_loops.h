// Ending the program from anywhere: a signal can arrive while a message box
// or a dialog runs its own loop, and the close must not wait for a person.
#pragma once

// Ends every modal dialog and message box open now (as Esc or the close box
// would) and keeps new ones from opening: MessageBox answers at once, and
// dialogs return without showing. The program is closing.
void EndModalLoops();
bool ModalLoopsEnded();

// Tests run many closes in one process.
void ReopenModalLoopsForTests();
