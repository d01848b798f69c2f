// Marks a text that a user sees in the libraries without Qt. Qt's lupdate
// reads the mark, the program keeps the literal (the source text, Japanese),
// and the Qt side translates it where it is shown, with
// QCoreApplication::translate(scope, text). Spelled as Qt spells it, so a
// file that includes both sees one definition.
#pragma once

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
