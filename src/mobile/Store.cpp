#include "mobile/Store.h"

#include "mobile/Backend.h"
#include "rt/Reflect.h"

namespace mobile {

QV_REFLECT(mobile::Store, "mobile.Store") {}

void Store::requestReview() { backend().requestReview(); }

// Never a network lookup from the game thread: the platform only records the request.
void Store::openStorePage() { backend().openStorePage(); }

}  // namespace mobile
