<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xsl:output method="text"/>
<xsl:template match="/">
<xsl:for-each-group select="//item" group-by="@cat">
<xsl:sort select="current-grouping-key()"/>
<xsl:value-of select="current-grouping-key(), sum(current-group()/@n), format-number(avg(current-group()/@n), '0.00')" separator=" "/><xsl:text>&#10;</xsl:text>
</xsl:for-each-group>
<xsl:value-of select="string-join(for $i in 1 to 10 return string($i*$i), ',')"/><xsl:text>&#10;</xsl:text>
</xsl:template>
</xsl:stylesheet>
