// Simulated hardware for the platform (devices are added per folder).
