#pragma once

// Sets one field of an observable object and fires the field's change
// signal. Every assignment notifies, equal value or not, so a view re-renders
// on each one.
template <class Object, class Field, class Value>
void assign(Object *object, Field &field, const Value &value, void (Object::*changed)())
{
    field = value;
    emit(object->*changed)();
}
