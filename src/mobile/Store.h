// The store's review prompt and the application's store page; here both are logged requests.
#pragma once

#include "rt/Class.h"

namespace mobile {

class Store : public rt::Object {
    QV_CLASS(Store, rt::Object)
public:
    static void requestReview();
    static void openStorePage();
};

}  // namespace mobile
