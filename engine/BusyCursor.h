#pragma once

// The busy indicator around a blocking call: shows it (calls the host's hook
// with 1) when constructed and clears it (the same hook with 0) when
// destroyed, so every return path clears what was shown. With no hook
// registered it does nothing. No lock is held while the hook runs.
class CBusyCursor {
public:
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    // The hook that showed the cursor is the one that clears it, even if the
    // host registers another meanwhile.
    void (*m_hook)(int busy, void* context);
    void* m_context;
};
