#pragma once

#include "data/DataModule.h"
#include "documents/operations/ProgressSink.h"
#include "documents/operations/Session.h"
#include "platform/Dialogs.h"

#include <functional>

namespace documents {

class DocumentOperations;

using data::dataModule;

// The program's one DocumentOperations object as a window was handed it;
// throws platform::Failure when it has not been.
DocumentOperations& handedOver(DocumentOperations* operations);

// Runs one document operation for a window, the way every window does it:
// the hourglass while it works, its progress in the progress window, the
// document window's OperationFinished (cleared when the progress shows, set
// when the operation ends, so the progress window closes itself), and a
// failure shown in a box of failureIcon's kind once the cursor is normal
// again. What a batch reports on its way (a row that failed, a stop) shows at
// once with the normal cursor: the user has to read and answer it.
//
// Returns true when the operation succeeded. The operation hands progress on
// to the document operation it calls, or ignores it when that one shows none.
// The session an operation started now works in: the logged-in user and the
// data module's current category.
Session currentSession();

bool runWindowOperation(bool& operationFinished, platform::MessageIcon failureIcon,
                        const std::function<void(ProgressSink& progress)>& operation);

} // namespace documents
