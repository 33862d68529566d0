package mergelib;

public class Library {
  public static String describe() {
    return "library class found";
  }
}
