package vmoptions;

import java.lang.management.ManagementFactory;

/**
 * Prints the VM's input arguments, one "input=..." line each in the order the VM received
 * them, then "layer=" and the system property "layer", and "vmoptions=" and the property
 * "tavimor.vmoptions".
 */
public final class Main {
  private Main() {}

  public static void main(String[] args) {
    StringBuilder out = new StringBuilder();
    for (String input : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
      out.append("input=").append(input).append('\n');
    }
    out.append("layer=").append(System.getProperty("layer")).append('\n');
    out.append("vmoptions=").append(System.getProperty("tavimor.vmoptions")).append('\n');
    System.out.print(out);
    System.out.flush();
  }
}
