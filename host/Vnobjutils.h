#pragma once
// List utilities of the shared UI package.

#include "host/HostExport.h"

#include <QList>
#include <QVariant>

#include <algorithm>
#include <memory>

// Sorts the list in place by a comparison answering negative, zero or positive for two items.
// Items that compare equal keep their order.
template <typename T, typename Compare>
void doListSort(QList<T>& list, Compare compare)
{
    std::stable_sort(list.begin(), list.end(), [&compare](const T& a, const T& b) { return compare(a, b) < 0; });
}

// A list of variants in the order they were added, with a hash index so that IndexOf answers in
// constant time on average. Items compare by value: whole numbers by their value whatever their
// type (5, 5u, 5LL, 5.0 and the decimal 5.00 are one value), fractions within their kind
// (floating or decimal), texts exactly (letter case counts), arrays (QVariantList) element by
// element; a null (of any type) equals only a null.
class VIVUD_EXPORT TVariantList {
public:
    TVariantList();
    ~TVariantList();
    TVariantList(const TVariantList&) = delete;
    TVariantList& operator=(const TVariantList&) = delete;

    int Add(const QVariant& item); // the new item's position
    int IndexOf(const QVariant& item) const; // first equal item, -1 when none
    QVariant Get(int index) const; // a null QVariant outside the list
    void Delete(int index); // nothing outside the list
    int Count() const;
    void Clear();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
