#pragma once

#include <optional>

namespace documents {

// Who works and in which category, as the document operations need it: the
// windows make one from the login state and the current category when an
// operation starts, and the operation keeps it to its end.
struct Session {
    int userId = 0;        // LoggedInUserID
    int securityLevel = 0; // UserSecurityLevel
    std::optional<int> currentCategoryNo;

    // Category_No of the current category; throws platform::Failure when
    // there is none.
    int categoryNo() const;
};

} // namespace documents
