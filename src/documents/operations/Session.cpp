#include "documents/operations/Session.h"

#include "data/DataModule.h"
#include "platform/Failure.h"

namespace documents {

int Session::categoryNo() const
{
    if (!currentCategoryNo)
        throw platform::Failure(QStringLiteral("No category is chosen."));
    return currentCategoryNo();
}

Session Session::of(data::TDataModule1& dataModule, int userId)
{
    return Session{userId, [&dataModule] {
                       return dataModule.adotCategory.value(QStringLiteral("Category_No")).toInt();
                   }};
}

Session Session::fixed(int userId, int categoryNo)
{
    return Session{userId, [categoryNo] { return categoryNo; }};
}

} // namespace documents
