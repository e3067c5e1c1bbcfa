// The SOAP envelope module: header and fault serializers that every service's
// generated code shares. Intentionally empty: the defaults are what we need.
