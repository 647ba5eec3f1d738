#pragma once
// Every editor of the library in one step: a program registers them all at start-up, so
// a stored form or a grid column can name any editor's properties class, and
// unregisters them at its end, before the control library itself goes.

void qcInitializeEditors();
void qcFinalizeEditors();
