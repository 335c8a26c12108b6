import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig(
  // The bindings, the model schema, the model module and the fixtures are the generator's output, compared byte for byte with it.
  {
    ignores: [
      "src/bindings.ts",
      "src/deviceSchema.ts",
      "src/deviceModels.ts",
      "tests/fixtures/",
      "node_modules/",
      "dist/",
    ],
  },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: globals.browser },
  },
  // The page's code and the test pages; Playwright's fixtures also take a `use` callback.
  { files: ["src/**/*.{ts,tsx}", "tests/browser/**/*.tsx"], extends: [reactHooks.configs.flat.recommended] },
  {
    // Build scripts, the browser tier's runner side and the configs run in node.
    files: ["scripts/**", "tests/browser/**/*.ts", "*.config.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
  {
    rules: {
      // A leading underscore marks a parameter that a signature needs and the body does not.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
);
