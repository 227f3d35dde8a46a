/*
 * Implements a hash table with one singly linked chain of nodes per bucket. Lookups hash the key
 * and walk one chain; operator[] and SetAt go through Find and fall back to Insert, which enlarges
 * the bucket vector before it links a node. A POSITION is really a node pointer, so iteration
 * needs no state of its own in the map. The map owns its nodes and frees them in RemoveKey,
 * RemoveAll and the destructor.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "kestrix/CString.h"

// Opaque iteration position of the maps: null means "no more entries".
struct __POSITION {};
typedef __POSITION* POSITION;

// A hash map keyed by CString, iterated through POSITION values as hosts
// written against the usual class library expect. Iteration order is the
// bucket order; removing the entry just returned by GetNextAssoc is allowed.
template <class VALUE, class ARG_VALUE>
class CStringKeyMap {
public:
    explicit CStringKeyMap(int blockSize = 10) { (void)blockSize; }  // block size is accepted and not needed
    CStringKeyMap(const CStringKeyMap& other) { CopyFrom(other); }
    CStringKeyMap& operator=(const CStringKeyMap& other) {
        // Without this test, self-assignment would delete the entries before they could be copied.
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    virtual ~CStringKeyMap() { RemoveAll(); }

    int GetCount() const noexcept { return m_count; }
    int GetSize() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }

    bool Lookup(const char* key, VALUE& value) const {
        const Node* node = Find(key);
        // On a miss the caller's value is left untouched.
        if (node == nullptr) return false;
        value = node->value;
        return true;
    }
    // Finds or creates the entry for key.
    VALUE& operator[](const char* key) {
        if (Node* node = Find(key)) return node->value;
        // A new entry starts with a value-initialised value, so merely reading a missing key
        // through this operator adds it. The reference outlives later insertions, because
        // rehashing relinks nodes without moving them, and ends when the entry is removed.
        return Insert(key)->value;
    }
    void SetAt(const char* key, ARG_VALUE value) { (*this)[key] = value; }
    bool RemoveKey(const char* key) {
        // Also keeps the modulo below from dividing by zero, since a map without entries may have
        // no buckets.
        if (m_buckets.empty()) return false;
        size_t h = Hash(key);
        Node** link = &m_buckets[h % m_buckets.size()];
        // link addresses the pointer that leads to node, either the bucket head or the previous
        // node's next, so unlinking works alike at both places.
        for (Node* node = *link; node != nullptr; link = &node->next, node = node->next) {
            if (node->hash == h && node->key == key) {
                *link = node->next;
                delete node;
                --m_count;
                return true;
            }
        }
        return false;
    }
    void RemoveAll() {
        for (Node*& head : m_buckets) {
            while (head != nullptr) {
                Node* next = head->next;
                delete head;
                head = next;
            }
        }
        // Dropping the buckets as well means the next insertion starts again from the initial
        // table size.
        m_buckets.clear();
        m_count = 0;
    }

    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(const_cast<Node*>(FirstFrom(0))); }
    void GetNextAssoc(POSITION& pos, CString& key, VALUE& value) const {
        const Node* node = reinterpret_cast<const Node*>(pos);
        key = node->key;
        value = node->value;
        // The successor is found before returning, which is why the returned entry may then be
        // removed. At a chain's end the search resumes in the following bucket: hash 40 among 17
        // buckets lies in bucket 6, so it continues from 7. Inserting during iteration can rehash
        // and change the order, so entries may be skipped or repeated.
        const Node* next = node->next != nullptr ? node->next : FirstFrom(node->hash % m_buckets.size() + 1);
        pos = reinterpret_cast<POSITION>(const_cast<Node*>(next));
    }

private:
    struct Node {
        Node* next;
        // The full hash, not the bucket number: it lets Rehash and GetNextAssoc find the bucket
        // without hashing the key again, and spares most string comparisons in a chain.
        size_t hash;
        CString key;
        VALUE value;
    };
    static size_t Hash(const char* key) { return std::hash<std::string_view>()(std::string_view(key != nullptr ? key : "")); }
    Node* Find(const char* key) const {
        if (m_buckets.empty()) return nullptr;
        if (key == nullptr) key = "";
        size_t h = Hash(key);
        for (Node* node = m_buckets[h % m_buckets.size()]; node != nullptr; node = node->next)
            if (node->hash == h && node->key == key) return node;
        return nullptr;
    }
    // Does not look for an existing entry; operator[] calls it only after Find has failed, which
    // keeps keys unique.
    Node* Insert(const char* key) {
        if (key == nullptr) key = "";
        // Must run before the bucket is chosen, as it changes the modulus. The table grows once
        // entries equal buckets: the 18th insertion takes it from 17 to 35, and the 36th to 71.
        if (m_buckets.empty() || static_cast<size_t>(m_count) >= m_buckets.size()) Rehash(m_buckets.empty() ? 17 : m_buckets.size() * 2 + 1);
        size_t h = Hash(key);
        Node*& head = m_buckets[h % m_buckets.size()];
        head = new Node{head, h, CString(key), VALUE()};
        ++m_count;
        return head;
    }
    // Relinks the existing nodes into the new table, which can reverse their order within a chain.
    void Rehash(size_t size) {
        std::vector<Node*> buckets(size, nullptr);
        for (Node* head : m_buckets) {
            while (head != nullptr) {
                Node* next = head->next;
                Node*& slot = buckets[head->hash % size];
                head->next = slot;
                slot = head;
                head = next;
            }
        }
        m_buckets.swap(buckets);
    }
    const Node* FirstFrom(size_t bucket) const {
        for (size_t i = bucket; i < m_buckets.size(); ++i)
            if (m_buckets[i] != nullptr) return m_buckets[i];
        return nullptr;
    }
    // Adds into the current contents, so operator= clears first. Each entry gets its own node, and
    // iteration order may differ from the source's.
    void CopyFrom(const CStringKeyMap& other) {
        for (const Node* head : other.m_buckets)
            for (const Node* node = head; node != nullptr; node = node->next) (*this)[node->key] = node->value;
    }

    std::vector<Node*> m_buckets;
    int m_count = 0;
};

class CMapStringToString : public CStringKeyMap<CString, const char*> {
public:
    using CStringKeyMap<CString, const char*>::CStringKeyMap;
};

// Stores bare pointers: copying the map copies only the addresses, and removing an entry does not
// free what it points to.
class CMapStringToPtr : public CStringKeyMap<void*, void*> {
public:
    using CStringKeyMap<void*, void*>::CStringKeyMap;
};
