// JSON written by the system's own encoders (a C++ test writes them into tests/fixtures), so the
// page's tests read exactly what the system sends.
const files = import.meta.glob("../../../tests/fixtures/**/*.json", { eager: true, import: "default" });

export function fixture<T = unknown>(name: string): T {
  const key = Object.keys(files).find((path) => path.endsWith(`/${name}`));
  if (key === undefined) throw new Error(`No fixture named ${name}`);
  // A fresh copy each time, so no test sees another's changes.
  return structuredClone(files[key]) as T;
}
