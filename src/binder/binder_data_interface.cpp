#include "binder/binder_data_interface.h"

#include <stdexcept>

void BinderDataInterface::throwNoSuchField()
{
    throw std::out_of_range("DocumentMetadata index out of range");
}

int BinderRecord::fieldCount() const
{
    return static_cast<int>(fields().size());
}

QVariant BinderRecord::getField(int index) const
{
    const QVariantList values = fields();
    if (index < 1 || index > values.size())
        throwNoSuchField();
    return values[index - 1];
}
