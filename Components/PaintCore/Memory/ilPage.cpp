/*
 * Creates and destroys page records, with or without pixels of their own, and keeps the growing
 * array of requests that an image answers.
 */
#include "Components/PaintCore/Memory/ilPage.h"

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/ilImage.h"

ilPage::ilPage(int32_t ax, int32_t ay, int32_t az, int32_t ac, void* pixels)
    : x(ax), y(ay), z(az), c(ac), data(pixels) {}

// A zero signature makes isValid fail.
ilPage::~ilPage() {
    signature = 0;
}

// Asks for at least one byte, so a zero or negative size still makes a valid request.
ilImagePage::ilImagePage(int32_t ax, int32_t ay, int32_t az, int32_t ac, int64_t bytes)
    : ilPage(ax, ay, az, ac, ktMalloc(size_t(bytes > 0 ? bytes : 1))) {}

ilImagePage::~ilImagePage() {
    ktFree(data);
}

ilPageList::ilPageList(ilImage* owner, int32_t room)
    : image(owner), requests(new ilPageRequest[size_t(room > 0 ? room : 1)]),
      capacity(room > 0 ? room : 1) {}

ilPageList::~ilPageList() {
    // Pages go back only after a successful request, and before the array naming them is deleted.
    if (status == 0 && image && count > 0)
        image->releasePages(requests, count);
    delete[] requests;
}

void ilPageList::append(int32_t ax, int32_t ay, int32_t az, int32_t ac) {
    if (count == capacity) {
        // The walker's count is an upper bound; growing is only a safety net.
        ilPageRequest* bigger = new ilPageRequest[size_t(capacity) * 2];
        for (int32_t i = 0; i < count; ++i)
            bigger[i] = requests[i];
        delete[] requests;
        requests = bigger;
        capacity *= 2;
    }
    ilPageRequest& r = requests[count++];
    r.x = ax;
    r.y = ay;
    r.z = az;
    r.c = ac;
}
