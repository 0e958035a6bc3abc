#pragma once

#include <functional>

namespace data {
class TDataModule1;
}

namespace documents {

// Who works and in which category, as the document operations need it. The
// shell owns the logged-in user; the current category is the current row of
// the data module's Category table and is read anew at every call that
// records it, so a log entry carries the category shown at that moment.
struct Session {
    int userId = 0; // LoggedInUserID
    std::function<int()> currentCategoryNo;

    // Category_No of the current category; throws platform::Failure when
    // there is none.
    int categoryNo() const;

    // The logged-in user with the current row of dataModule.adotCategory.
    static Session of(data::TDataModule1& dataModule, int userId);
    // A fixed category, for callers that have no window state.
    static Session fixed(int userId, int categoryNo);
};

} // namespace documents
