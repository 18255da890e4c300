/* Added to the linker's default script: RT_CODE takes, beside the functions placed there, the
   compiler's this-adjusting thunks into them, which the real-time thread enters first. */
SECTIONS
{
  RT_CODE BLOCK(__section_alignment__) : {
    *(RT_CODE)
    *(.text$_ZThn*_N11CROVUVIVAZA10APOProcess*)
    *(.text$_ZThn*_N11CROVUVIVAZA15CalcInputFrames*)
    *(.text$_ZThn*_N11CROVUVIVAZA16CalcOutputFrames*)
  }
}
INSERT AFTER .text;
