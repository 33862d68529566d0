/*
 * Keeps a growable array of new[] strings that the list owns and frees with delete[]. Every
 * addition goes through append, which grows the pointer array to 8 slots and then doubles it.
 * insert appends and then shifts the tail right, and remove frees and shifts left. Bad indices
 * throw a new[] message.
 */
#include "util/stringArray.h"

#include "util/strings.h"

stringArray::stringArray() : items(nullptr), count(0), capacity(0) {}

stringArray::~stringArray() {
  for (int i = 0; i < count; i++) delete[] items[i];
  delete[] items;
}

void stringArray::append(char* s) {
  if (count == capacity) {
    int32_t grownCapacity = capacity < 8 ? 8 : capacity * 2;
    char** grown = new char*[grownCapacity];
    for (int i = 0; i < count; i++) grown[i] = items[i];
    delete[] items;
    items = grown;
    capacity = grownCapacity;
  }
  items[count++] = s;
}

void stringArray::insert(int i, char* s) {
  if (i < 0 || i > count) {
    delete[] s;
    throw createStringCopy("stringArray.insert: Array index out of bounds.");
  }
  // Appending first lets insert reuse the growth path. The loop then moves elements i to count-2
  // up one slot, so the last slot briefly holds `s` twice until items[i] is overwritten.
  append(s);
  for (int j = count - 1; j > i; j--) items[j] = items[j - 1];
  items[i] = s;
}

void stringArray::remove(int i) {
  if (i < 0 || i >= count)
    throw createStringCopy("stringArray.remove: Array index out of bounds.");
  delete[] items[i];
  for (int j = i + 1; j < count; j++) items[j - 1] = items[j];
  // At zero elements the pointer array is freed, so an empty list holds no allocation. The next
  // append starts again at 8 slots.
  if (--count == 0) {
    delete[] items;
    items = nullptr;
    capacity = 0;
  }
}

int stringArray::find(const char* s,
                      int (*compare)(const char*, const char*)) const {
  for (int i = 0; i < count; i++)
    if (compare(s, items[i]) == 0) return i;
  return -1;
}

char* stringArray::operator[](int i) const {
  if (i < 0 || i >= count)
    throw createStringCopy("stringArray[]: Array index out of bounds.");
  return items[i];
}
