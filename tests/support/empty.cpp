// Keeps the support library non-empty when no helper files exist yet.
